#!/bin/bash
# Takes the screenshot of the renderer's showcase (every colour, bold,
# underline, blink and line drawing in each built-in font) on a private
# Xvfb of 640 x 340 pixels.
#   tests/tools/render_screenshot.sh [BUILD_DIR]
# Writes BUILD_DIR/render_showcase.png.
set -e
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=$(cd "${1:-${BUILD_DIR:-$ROOT/build}}" && pwd)
OUT="$BUILD_DIR/render_showcase.png"

cmake --build "$BUILD_DIR" --target render_showcase >/dev/null

. "$ROOT/scripts/xvfb.sh"
start_xvfb 640x340x24 || { echo "render_screenshot.sh: Xvfb did not start" >&2; exit 1; }
SHOWCASE_PID=
trap 'kill $XVFB_PID 2>/dev/null; [ -n "$SHOWCASE_PID" ] && kill $SHOWCASE_PID 2>/dev/null' EXIT

"$ROOT/tests/support/run_wine.sh" "$BUILD_DIR" "$BUILD_DIR/tests/terminal/render_showcase.exe.so" 8 &
SHOWCASE_PID=$!
# Both windows are up and drawn once their titles can be found.
for _ in $(seq 100); do
    [ "$(xdotool search --name 'Vexaro showcase' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.1
done
sleep 1
import -window root "$OUT"
wait $SHOWCASE_PID || true
SHOWCASE_PID=
echo "$OUT"

#!/bin/sh
# Runs one test program under Wine on an X display of its own, with the
# given screen size and dots per inch, in a prefix kept for that screen
# (so pointer input and the foreground window are the test's alone).
#   run_wine_screen.sh WIDTHxHEIGHT DPI BUILD_DIR PROGRAM.exe.so [ARGS...]
geometry=$1
dpi=$2
build=$(cd "$3" && pwd)
shift 3
here=$(cd "$(dirname "$0")" && pwd)
screen_dir="$build/screen-$geometry-$dpi"
mkdir -p "$screen_dir"

. "$here/../../scripts/xvfb.sh"
start_xvfb "${geometry}x24" || { echo "no free X display" >&2; exit 1; }
trap 'kill $XVFB_PID 2>/dev/null' EXIT

"$here/run_wine.sh" --warmup "$screen_dir"
setting() {
    "$here/run_wine.sh" "$screen_dir" reg add "$@" /f </dev/null >/dev/null 2>&1
}
setting "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$dpi"
# With no window manager, Wine would wait 2 s for one each time an
# activated window goes away; unmanaged windows need no such answer.
setting "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N
status=0
"$here/run_wine.sh" "$screen_dir" "$@" || status=$?
"$here/run_wine.sh" --shutdown "$screen_dir"
exit $status

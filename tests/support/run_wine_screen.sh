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

# Another test may take a display number at the same moment: try the next.
xvfb=
n=120
while [ $n -lt 160 ]; do
    if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then
        Xvfb :$n -screen 0 "${geometry}x24" -nolisten tcp >/dev/null 2>&1 &
        xvfb=$!
        for _ in $(seq 50); do
            [ -e /tmp/.X11-unix/X$n ] && break
            kill -0 $xvfb 2>/dev/null || break
            sleep 0.1
        done
        [ -e /tmp/.X11-unix/X$n ] && kill -0 $xvfb 2>/dev/null && break
        xvfb=
    fi
    n=$((n + 1))
done
[ -n "$xvfb" ] || { echo "no free X display" >&2; exit 1; }
trap 'kill $xvfb 2>/dev/null' EXIT
export DISPLAY=:$n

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

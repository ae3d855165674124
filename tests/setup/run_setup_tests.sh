#!/bin/sh
# Runs a setup test program under Wine in the setup tests' own prefix,
# which no other test shares: headless with Wine's null display driver, or
# on a private Xvfb with the driver put back.
#   run_setup_tests.sh headless|display BUILD_DIR PACKAGE_DIR PROGRAM.exe.so [ARGS...]
mode=$1
build=$(cd "$2" && pwd)
export WINEDLLPATH=$(cd "$3" && pwd)
shift 3
here=$(cd "$(dirname "$0")" && pwd)
run="$here/../support/run_wine.sh"
setup_dir="$build/setup-prefix"
mkdir -p "$setup_dir"

setting() {
    "$run" "$setup_dir" reg "$@" /f </dev/null >/dev/null 2>&1
}
# The display driver is chosen when the wineserver starts: set it, stop
# the server, and start a fresh one that reads it.
"$run" --warmup "$setup_dir"
if [ "$mode" = headless ]; then
    unset DISPLAY
    setting add "HKCU\\Software\\Wine\\Drivers" /v Graphics /d null
else
    setting delete "HKCU\\Software\\Wine\\Drivers" /v Graphics
    setting add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N
    . "$here/../../scripts/xvfb.sh"
    start_xvfb 240x320x24 || { echo "no free X display" >&2; exit 1; }
    trap 'kill $XVFB_PID 2>/dev/null' EXIT
fi
"$run" --shutdown "$setup_dir"
"$run" --warmup "$setup_dir"
status=0
"$run" "$setup_dir" "$@" || status=$?
"$run" --shutdown "$setup_dir"
exit $status

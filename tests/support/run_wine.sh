#!/bin/bash
# Runs one test program under Wine in the build folder's own prefix.
#   run_wine.sh BUILD_DIR PROGRAM.exe.so [ARGS...]
#   run_wine.sh --warmup BUILD_DIR | --shutdown BUILD_DIR
mode=run
case "$1" in --warmup|--shutdown) mode=${1#--}; shift ;; esac
build=$(cd "$1" && pwd); shift
export WINEPREFIX="$build/wineprefix"
export HOME="$build/home"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv=d"
export WINEARCH=win64
mkdir -p "$HOME"
case $mode in
warmup)
    exec </dev/null >/dev/null 2>&1
    wineserver -p
    wine cmd /c exit
    exit 0 ;;
shutdown)
    wineserver -k
    exit 0 ;;
esac

# A Winelib process can exit with 0 although its tests failed (a global
# destructor that calls into user32 ends it early), so a gtest program is
# judged by what it printed, not only by its exit code.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
wine "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if grep -q '^\[==========\] Running' "$log"; then
    grep -q '^\[  FAILED  \]' "$log" && status=1
    grep -q '^\[==========\] .* ran\.' "$log" || status=1
fi
exit $status

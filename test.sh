#!/bin/bash
# Installs what the build and tests need, builds, and runs every test
# under Wine on an X display (a private Xvfb when none is given).
set -e
. "$(dirname "$0")/scripts/setup.sh"

XVFB_PID=
if [ -z "$DISPLAY" ]; then
    n=90
    while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
    Xvfb :$n -screen 0 240x320x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
fi
trap '[ -n "$XVFB_PID" ] && kill $XVFB_PID 2>/dev/null' EXIT

cd "$BUILD_DIR"
ctest --output-on-failure -j"${TEST_JOBS:-4}" "$@"

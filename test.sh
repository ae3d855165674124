#!/bin/bash
# Installs what the build and tests need, builds, and runs every test
# under Wine on an X display (a private Xvfb when none is given).
set -e
SETUP_FOR=tests
. "$(dirname "$0")/scripts/setup.sh"

. "$(dirname "$0")/scripts/xvfb.sh"
XVFB_PID=
if [ -z "$DISPLAY" ]; then
    start_xvfb 240x320x24 || { echo "test.sh: Xvfb did not start" >&2; exit 1; }
fi
trap '[ -n "$XVFB_PID" ] && kill $XVFB_PID 2>/dev/null' EXIT

cd "$BUILD_DIR"
# A screen test that a loaded machine made miss a deadline runs once more.
ctest --output-on-failure --repeat until-pass:2 -j"${TEST_JOBS:-4}" "$@"

#!/bin/bash
# Installs what the program needs, builds the program alone (no tests) and
# starts it on the current X display, in its own Wine prefix under the
# build folder. Arguments go to the program: the Windows path of a session
# file (Z:\... for a Unix path).
set -e
if [ -z "$DISPLAY" ]; then
    cat >&2 <<'TEXT'
run.sh: no X display (DISPLAY is not set). Start one of the device's size,
for example:
    xvfb-run -a -s "-screen 0 240x320x24" ./run.sh
or run "Xvfb :1 -screen 0 240x320x24 &" and watch it with a VNC viewer
(x11vnc -display :1), then: DISPLAY=:1 ./run.sh
TEXT
    exit 1
fi

SETUP_FOR=program
. "$(dirname "$0")/scripts/setup.sh"

export WINEPREFIX="$BUILD_DIR/run-prefix"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv=d"
export WINEARCH=win64
# Without a window manager Wine would wait for one whenever a window goes.
if [ ! -e "$WINEPREFIX/user.reg" ]; then
    wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
fi
exec wine "$BUILD_DIR/app/vexaro.exe.so" "$@"

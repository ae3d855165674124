# Sourced by the scripts that need a private X display (sh and bash).
# start_xvfb WIDTHxHEIGHTxDEPTH starts an Xvfb on a display number it picks
# itself, so runs starting together never share (and then kill) one
# display; it sets XVFB_PID and exports DISPLAY, or returns 1.
start_xvfb() {
    xvfb_number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$xvfb_number_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    xvfb_display=
    for _ in $(seq 100); do
        xvfb_display=$(head -n 1 "$xvfb_number_file" 2>/dev/null)
        if [ -n "$xvfb_display" ] && [ -e "/tmp/.X11-unix/X$xvfb_display" ]; then
            break
        fi
        xvfb_display=
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$xvfb_number_file"
    if [ -z "$xvfb_display" ]; then
        kill "$XVFB_PID" 2>/dev/null
        XVFB_PID=
        return 1
    fi
    export DISPLAY=":$xvfb_display"
}

#!/bin/bash
# Runs the terminal's benchmark and libvterm's on the same streams and
# prints one table: MB/s with and without drawing, libvterm's MB/s and the
# ratio of the terminal without drawing to libvterm.
#   bench/run.sh [BUILD_DIR] [MiB per stream, default 32]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-${BUILD_DIR:-$ROOT/build}}" && pwd)
MIB=${2:-32}

cmake --build "$BUILD_DIR" --target termfeed vtermfeed >/dev/null

# The terminal needs an X display for its windows.
XVFB_PID=
if [ -z "$DISPLAY" ]; then
    n=70
    while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
    Xvfb :$n -screen 0 240x320x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
fi
trap '[ -n "$XVFB_PID" ] && kill $XVFB_PID 2>/dev/null' EXIT

ours=$("$ROOT/tests/support/run_wine.sh" "$BUILD_DIR" "$BUILD_DIR/bench/termfeed.exe.so" --mib "$MIB")
theirs=$("$BUILD_DIR/bench/vtermfeed" "$MIB")

echo "$MIB MiB per stream, 80 x 24, blocks of 1024 bytes (MB/s, MB = 10^6 bytes)"
echo "(libvterm has no Shift-JIS: it gets the sjis text as UTF-8, rated per Shift-JIS byte)"
{ echo "$ours"; echo "$theirs" | sed 's/^/vterm /'; } | awk '
    $1 == "vterm" { vterm[$2] = $3; next }
    { rate[$1, $2] = $3; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    END {
        printf "%-9s %10s %10s %10s %9s\n", "stream", "drawing", "no drawing", "libvterm", "ratio"
        for (i = 1; i <= n; i++) {
            s = order[i]
            printf "%-9s %10.1f %10.1f %10.1f %8.2fx\n", s, rate[s, "on"], rate[s, "off"], vterm[s],
                   vterm[s] > 0 ? rate[s, "off"] / vterm[s] : 0
        }
    }'

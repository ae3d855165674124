#!/bin/bash
# Runs the terminal's benchmark and libvterm's on the same streams and
# prints one table: MB/s with and without drawing, libvterm's MB/s and the
# ratio of the terminal without drawing to libvterm.
#   bench/run.sh [BUILD_DIR] [MiB per stream, default 32] [runs, default 3]
# The runs without drawing and libvterm's are repeated and the best kept,
# so that other load on the machine hurts both sides alike; the far slower
# runs with drawing are made once.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-${BUILD_DIR:-$ROOT/build}}" && pwd)
MIB=${2:-32}
RUNS=${3:-3}

cmake --build "$BUILD_DIR" --target termfeed vtermfeed >/dev/null

# The terminal needs an X display for its windows.
. "$ROOT/scripts/xvfb.sh"
XVFB_PID=
if [ -z "$DISPLAY" ]; then
    start_xvfb 240x320x24 || { echo "bench/run.sh: Xvfb did not start" >&2; exit 1; }
fi
trap '[ -n "$XVFB_PID" ] && kill $XVFB_PID 2>/dev/null' EXIT

termfeed() {
    "$ROOT/tests/support/run_wine.sh" "$BUILD_DIR" "$BUILD_DIR/bench/termfeed.exe.so" \
        --mib "$MIB" "$@"
}
off=$(termfeed --drawing off --repeat "$RUNS")
theirs=$("$BUILD_DIR/bench/vtermfeed" "$MIB" "$RUNS")
on=$(termfeed --drawing on)

echo "$MIB MiB per stream, 80 x 24, blocks of 1024 bytes (MB/s, MB = 10^6 bytes)"
echo "(libvterm has no Shift-JIS: it gets the sjis text as UTF-8, rated per Shift-JIS byte)"
# Only the rate lines: Wine may print lines of its own in between.
{ echo "$off"; echo "$on"; echo "$theirs" | sed 's/^/vterm /'; } | tr -d '\r' |
    grep -E '^(vterm )?[a-z]+ (on |off )?[0-9.]+$' | awk '
    $1 == "vterm" { vterm[$2] = $3; next }
    { rate[$1, $2] = $3; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    END {
        printf "%-9s %12s %12s %12s %8s\n", "stream", "drawing off", "drawing on", "libvterm", "ratio"
        for (i = 1; i <= n; i++) {
            s = order[i]
            ratio = vterm[s] > 0 ? rate[s, "off"] / vterm[s] : 0
            printf "%-9s %12.1f %12.1f %12.1f %7.2fx\n", s, rate[s, "off"], rate[s, "on"], vterm[s], ratio
        }
    }'

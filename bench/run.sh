#!/bin/bash
# Runs the terminal's benchmark, libvterm's and xterm's on the same streams
# and prints one table: MB/s with and without drawing, libvterm's MB/s,
# xterm's (cat of the stream in an 80 x 24 window, start to exit) and the
# ratios.
#   bench/run.sh [BUILD_DIR] [MiB per stream, default 32] [runs, default 3]
# xterm gets XTERM_MIB (default 4) of each stream: it draws far slower.
# The runs without drawing and libvterm's are repeated and the best kept,
# so that other load on the machine hurts both sides alike; the far slower
# runs with drawing are made once.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-${BUILD_DIR:-$ROOT/build}}" && pwd)
MIB=${2:-32}
RUNS=${3:-3}

cmake --build "$BUILD_DIR" --target termfeed vtermfeed streamdump >/dev/null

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

# xterm has no Shift-JIS of its own: that row stays empty.
XTERM_MIB=${XTERM_MIB:-4}
xterms=
if command -v xterm >/dev/null; then
    tmp=$(mktemp) || exit 1
    for s in plain sgr cursor linedraw scroll; do
        "$BUILD_DIR/bench/streamdump" "$s" "$XTERM_MIB" > "$tmp"
        start=$(date +%s.%N)
        xterm -geometry 80x24 -e cat "$tmp"
        end=$(date +%s.%N)
        xterms="$xterms
xterm $s $(awk -v b=$((XTERM_MIB << 20)) -v t0="$start" -v t1="$end" 'BEGIN { printf "%.1f", b / (t1 - t0) / 1e6 }')"
    done
    rm -f "$tmp"
fi

echo "$MIB MiB per stream, 80 x 24, blocks of 1024 bytes (MB/s, MB = 10^6 bytes); xterm: $XTERM_MIB MiB"
echo "(libvterm has no Shift-JIS: it gets the sjis text as UTF-8, rated per Shift-JIS byte)"
# Only the rate lines: Wine may print lines of its own in between.
{ echo "$off"; echo "$on"; echo "$theirs" | sed 's/^/vterm /'; echo "$xterms"; } | tr -d '\r' |
    grep -E '^((vterm|xterm) )?[a-z]+ (on |off )?[0-9.]+$' | awk '
    $1 == "vterm" || $1 == "xterm" { other[$1, $2] = $3; next }
    { rate[$1, $2] = $3; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    function ratio(a, b) { return b > 0 ? sprintf("%.2fx", a / b) : "-" }
    END {
        printf "%-9s %11s %11s %9s %7s %9s %10s %9s\n", "stream", "drawing off", "drawing on",
            "libvterm", "xterm", "off/vterm", "on/off", "on/xterm"
        for (i = 1; i <= n; i++) {
            s = order[i]
            x = other["xterm", s]
            printf "%-9s %11.1f %11.1f %9.1f %7s %9s %10s %9s\n", s, rate[s, "off"], rate[s, "on"],
                other["vterm", s], (x > 0 ? sprintf("%.1f", x) : "-"),
                ratio(rate[s, "off"], other["vterm", s]), ratio(rate[s, "on"], rate[s, "off"]),
                ratio(rate[s, "on"], x)
        }
    }'

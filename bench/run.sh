#!/bin/bash
# Runs the terminal's benchmark, libvterm's and xterm's on the same streams
# and prints two tables: first MB/s with and without drawing (the built-in
# font, and a fixed-pitch system face drawn with ExtTextOutW), the main
# window's painted figure (a Telnet peer on loopback sends the stream to
# vexaro at 480 x 320) beside the Telnet reader's own socket calls alone
# (its ceiling), libvterm's MB/s, xterm's (cat of the stream in an
# 80 x 24 window, start to exit) and the ratios; then SSH output through
# the session into a visible terminal beside OpenSSH's client.
#   bench/run.sh [BUILD_DIR] [MiB per stream, default 32] [runs, default 3]
# xterm and the painted window get XTERM_MIB (default 4) of each stream:
# they draw far slower. sshfeed gets SSH_MIB (default 64). Every figure
# is the best of the runs, so that other load on the machine hurts every
# side alike.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-${BUILD_DIR:-$ROOT/build}}" && pwd)
MIB=${2:-32}
RUNS=${3:-3}
XTERM_MIB=${XTERM_MIB:-4}
SSH_MIB=${SSH_MIB:-64}
FACE=${FACE:-Liberation Mono}

cmake --build "$BUILD_DIR" --target termfeed vtermfeed streamdump paintfeed sshfeed >/dev/null

# The terminal needs an X display for its windows; xterm's 80 x 24 and the
# main window's 480 x 320 must fit on it.
. "$ROOT/scripts/xvfb.sh"
XVFB_PID=
if [ -z "$DISPLAY" ]; then
    start_xvfb 640x480x24 || { echo "bench/run.sh: Xvfb did not start" >&2; exit 1; }
fi
trap '[ -n "$XVFB_PID" ] && kill $XVFB_PID 2>/dev/null' EXIT

wine_bench() {
    "$ROOT/tests/support/run_wine.sh" "$BUILD_DIR" "$BUILD_DIR/bench/$1.exe.so" "${@:2}"
}
termfeed() {
    wine_bench termfeed --mib "$MIB" --repeat "$RUNS" "$@"
}
off=$(termfeed --drawing off)
theirs=$("$BUILD_DIR/bench/vtermfeed" "$MIB" "$RUNS")
on=$(termfeed --drawing on)
face=$(termfeed --drawing on --face "$FACE" | sed 's/^/face /')
painted=
for _ in $(seq "$RUNS"); do
    painted="$painted
$(PAINTFEED_MIB=$XTERM_MIB wine_bench paintfeed)"
done

# xterm has no Shift-JIS of its own: that row stays empty.
xterms=
if command -v xterm >/dev/null; then
    tmp=$(mktemp) || exit 1
    for s in plain sgr cursor linedraw scroll; do
        "$BUILD_DIR/bench/streamdump" "$s" "$XTERM_MIB" > "$tmp"
        for _ in $(seq "$RUNS"); do
            start=$(date +%s.%N)
            xterm -geometry 80x24 -e cat "$tmp"
            end=$(date +%s.%N)
            xterms="$xterms
xterm $s $(awk -v b=$((XTERM_MIB << 20)) -v t0="$start" -v t1="$end" 'BEGIN { printf "%.1f", b / (t1 - t0) / 1e6 }')"
        done
    done
    rm -f "$tmp"
fi

echo "$MIB MiB per stream, 80 x 24, blocks of 1024 bytes (MB/s, MB = 10^6 bytes), best of $RUNS"
echo "face: '$FACE' 7 pt through ExtTextOutW; painted: Telnet into vexaro at 480 x 320, connection"
echo "to last paint; read: the Telnet reader's select + 1024-byte recv alone, nothing drawn;"
echo "painted, read and xterm: $XTERM_MIB MiB each"
echo "(libvterm has no Shift-JIS: it gets the sjis text as UTF-8, rated per Shift-JIS byte)"
# Only the rate lines: Wine may print lines of its own in between.
{ echo "$off"; echo "$on"; echo "$face"; echo "$painted"; echo "$theirs" | sed 's/^/vterm /'
  echo "$xterms"; } | tr -d '\r' |
    grep -E '^((vterm|xterm|face|paint|read) )?[a-z]+ (on |off )?[0-9.]+$' | awk '
    $1 == "vterm" || $1 == "xterm" || $1 == "face" || $1 == "paint" || $1 == "read" {
        v = $NF; k = $1 SUBSEP $2; if (v > other[k]) other[k] = v; next }
    { if ($3 > rate[$1, $2]) rate[$1, $2] = $3; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    function ratio(a, b) { return a > 0 && b > 0 ? sprintf("%.2fx", a / b) : "-" }
    function shown(v) { return v > 0 ? sprintf("%.1f", v) : "-" }
    END {
        printf "%-9s %8s %8s %8s %8s %6s %8s %6s %9s %7s %8s %8s %9s %8s\n", "stream", "off",
            "on", "face", "painted", "read", "libvterm", "xterm", "off/vterm", "on/off", "face/off",
            "on/xterm", "pnt/xterm", "pnt/read"
        for (i = 1; i <= n; i++) {
            s = order[i]
            x = other["xterm", s]; f = other["face", s]; p = other["paint", s]; r = other["read", s]
            printf "%-9s %8.1f %8.1f %8s %8s %6s %8.1f %6s %9s %7s %8s %8s %9s %8s\n", s,
                rate[s, "off"], rate[s, "on"], shown(f), shown(p), shown(r), other["vterm", s],
                shown(x), ratio(rate[s, "off"], other["vterm", s]),
                ratio(rate[s, "on"], rate[s, "off"]), ratio(f, rate[s, "off"]),
                ratio(rate[s, "on"], x), ratio(p, x), ratio(p, r)
        }
    }'

# SSH: the session's thread feeds a visible window as a session does.
echo
echo "sshfeed: $SSH_MIB MiB of base64 text, best of $RUNS"
best_session=0
best_openssh=0
for _ in $(seq "$RUNS"); do
    out=$(wine_bench sshfeed --mib "$SSH_MIB" | tr -d '\r')
    rate='{ for (i = 1; i < NF; i++) if ($(i + 1) == "MB/s") print $i }'
    session=$(echo "$out" | awk "/^CSsh2Session/ $rate")
    openssh=$(echo "$out" | awk "/^OpenSSH/ $rate")
    best_session=$(awk -v a="$best_session" -v b="${session:-0}" 'BEGIN { print (b > a ? b : a) }')
    best_openssh=$(awk -v a="$best_openssh" -v b="${openssh:-0}" 'BEGIN { print (b > a ? b : a) }')
done
awk -v s="$best_session" -v o="$best_openssh" 'BEGIN {
    printf "CSsh2Session into the terminal: %6.1f MB/s\nOpenSSH ssh -tt to /dev/null:   %6.1f MB/s\nratio: %s\n",
        s, o, (o > 0 ? sprintf("%.2fx", s / o) : "-") }'

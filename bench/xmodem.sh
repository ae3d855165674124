#!/bin/bash
# XModem-1K with 4 MiB of random bytes through the program over telnetd
# against lrzsz, and the lrzsz pair over a telnetd of the same kind through
# Debian's telnet client (sx far, rx near on socat's pipes); prints MB/s
# (MB = 10^6 bytes) and the ratio. Needs root (telnetd).
#   bench/xmodem.sh [BUILD_DIR]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-${BUILD_DIR:-$ROOT/build}}" && pwd)
cmake --build "$BUILD_DIR" --target xmodembench >/dev/null
program=$("$ROOT/tests/support/run_wine_screen.sh" 240x320 96 "$BUILD_DIR" \
    "$BUILD_DIR/bench/xmodembench.exe.so" 2>/dev/null | tr -d '\r' | grep '^program ')

# The pair: a telnetd of our own with the tests' login script.
dir=$(mktemp -d /tmp/vexaro-xmodem-bench-XXXXXX)
trap 'kill $socat 2>/dev/null; rm -rf "$dir"' EXIT
cp "$ROOT/tests/support/telnet_login.sh" "$dir/login.sh"
chmod 0755 "$dir" "$dir/login.sh"
head -c 4194304 /dev/urandom > "$dir/big.bin"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
socat TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork \
    "EXEC:/usr/sbin/telnetd -h -E $dir/login.sh,nofork" &
socat=$!
sleep 1
start=$(date +%s.%N)
socat "EXEC:'telnet -8 -E 127.0.0.1 $port',pty,raw,echo=0" \
    "EXEC:'$ROOT/bench/xmodem_pair.py $dir big.bin'" 2>/dev/null || true
end=$(date +%s.%N)
cmp -s <(head -c 4194304 "$dir/big.bin.pair") "$dir/big.bin" || { echo "the pair failed" >&2; exit 1; }
pair=$(echo "4.194304 / ($end - $start)" | bc -l)

echo "XModem-1K, 4 MiB over telnetd (MB/s, MB = 10^6 bytes)"
echo "$program" | awk -v pair="$pair" '
    { rate[$2] = $3 }
    END {
        printf "%-10s %10s %12s %8s\n", "direction", "program", "lrzsz pair", "ratio"
        printf "%-10s %10.2f %12.2f %8.2f\n", "download", rate["download"], pair, rate["download"] / pair
        printf "%-10s %10.2f %12s %8s\n", "upload", rate["upload"], "-", "-"
    }'

#!/bin/sh
# Runs a test program inside the client namespace of a path made for the
# run: client - router 1 - router 2 - target, on documentation addresses.
# Wine, its services and an X display of their own all start inside the
# client, since the platform's ICMP socket is made by a Wine service.
#   ping_path.sh BUILD_DIR PROGRAM.exe.so [ARGS...]
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
tag=$$
C=vxpc$tag
R1=vxpa$tag
R2=vxpb$tag
T=vxpt$tag
cleanup() {
    for n in $C $R1 $R2 $T; do ip netns del $n 2>/dev/null; done
    rm -rf /etc/netns/$C
}
trap cleanup EXIT
# A run ended by its time-out leaves no namespace behind either.
trap 'exit 1' INT TERM HUP

fail() { echo "ping_path.sh: $*" >&2; exit 1; }
for n in $C $R1 $R2 $T; do
    ip netns add $n && ip -n $n link set lo up || fail "namespace $n"
done
ip link add c0 netns $C type veth peer name r1a netns $R1 &&
ip link add r1b netns $R1 type veth peer name r2a netns $R2 &&
ip link add r2b netns $R2 type veth peer name t0 netns $T || fail "links"
ip -n $C addr add 192.0.2.2/30 dev c0 &&
ip -n $R1 addr add 192.0.2.1/30 dev r1a &&
ip -n $R1 addr add 198.51.100.1/30 dev r1b &&
ip -n $R2 addr add 198.51.100.2/30 dev r2a &&
ip -n $R2 addr add 203.0.113.1/30 dev r2b &&
ip -n $T addr add 203.0.113.2/30 dev t0 || fail "addresses"
ip -n $C link set c0 up && ip -n $R1 link set r1a up && ip -n $R1 link set r1b up &&
ip -n $R2 link set r2a up && ip -n $R2 link set r2b up && ip -n $T link set t0 up ||
    fail "links up"
ip -n $C route add default via 192.0.2.1 &&
ip -n $T route add default via 203.0.113.1 &&
ip -n $R1 route add 203.0.113.0/30 via 198.51.100.2 &&
ip -n $R2 route add 192.0.2.0/30 via 198.51.100.1 || fail "routes"
ip netns exec $R1 sysctl -qw net.ipv4.ip_forward=1 &&
ip netns exec $R2 sysctl -qw net.ipv4.ip_forward=1 || fail "forwarding"

# The client's names: the routers, and the target under a name of 255
# bytes (four labels) first.
label=$(printf 'n%.0s' $(seq 63))
long="$label.$label.$label.$label"
mkdir -p /etc/netns/$C
: > /etc/netns/$C/resolv.conf
printf '127.0.0.1 localhost\n192.0.2.1 r1.path.test\n198.51.100.2 r2.path.test\n203.0.113.2 %s t.path.test\n' \
    "$long" > /etc/netns/$C/hosts

mkdir -p "$build/path"
export VEXARO_PATH_TARGET_NS=$T
export VEXARO_PATH_LONG_NAME=$long
ip netns exec $C sh "$here/../support/run_wine_screen.sh" 240x320 96 "$build/path" "$@"

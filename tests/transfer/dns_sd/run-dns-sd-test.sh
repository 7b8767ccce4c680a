#!/usr/bin/env bash
# DNS-SD against a private avahi-daemon on a private D-Bus system bus, in network, mount and
# host-name namespaces of their own: the only interfaces are loopback and a pair of virtual
# Ethernet ends joined to each other (for an IPv4 and an IPv6 address like a network's), so
# nothing leaves the machine, and the host's own daemon and bus (if any) are never touched.
# Usage: run-dns-sd-test.sh PUBLISHER_TEST LORVANE
# Exit status 77 (skipped) where that cannot be set up: not root, or no namespaces.
set -euo pipefail

skip() {
    echo "skipped: $*"
    exit 77
}

if [ "${1:-}" != "--inside" ]; then
    [ "$(id -u)" -eq 0 ] || skip "starting a private avahi-daemon needs root"
    for tool in avahi-daemon avahi-browse dbus-daemon dbus-send unshare ip hostname; do
        command -v "$tool" > /dev/null || skip "$tool is not installed"
    done
    unshare --net --mount --uts --fork true 2> /dev/null ||
        skip "cannot make network, mount and host-name namespaces here"
    exec unshare --net --mount --uts --fork bash "$0" --inside "$@"
fi
shift
publisher_test=$1
lorvane=$2

ip link set lo up multicast on
ip link add lan0 type veth peer name lan1 2> /dev/null || skip "no virtual Ethernet pairs here"
ip link set lan1 up
ip link set lan0 multicast on up
ip addr add 10.9.0.1/24 dev lan0
ip -6 addr add fd00:9::1/64 dev lan0 nodad
hostname lorvane-dns-sd
# A private /run: the daemon's pid file and our bus live there, the host's stay untouched.
mount -t tmpfs tmpfs /run
mkdir -p /run/test
cat > /run/test/bus.conf <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/test/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
cat > /run/test/avahi-daemon.conf <<CONF
[server]
allow-interfaces=lo,lan0
use-ipv4=yes
use-ipv6=yes
enable-dbus=yes
[publish]
publish-workstation=no
CONF

pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2> /dev/null || true
    done
    wait 2> /dev/null || true
}
trap cleanup EXIT

export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/test/system_bus_socket
dbus-daemon --config-file=/run/test/bus.conf --nofork --nopidfile 2> /run/test/bus.log &
pids+=($!)
for _ in $(seq 600); do
    [ -S /run/test/system_bus_socket ] && break
    sleep 0.1
done
avahi-daemon -f /run/test/avahi-daemon.conf --no-drop-root --no-chroot --no-rlimits \
    > /run/test/avahi.log 2>&1 &
pids+=($!)

# Until the daemon owns its name on the bus (it registers its host name first).
daemon_ready() {
    dbus-send --system --print-reply --dest=org.freedesktop.Avahi / \
        org.freedesktop.Avahi.Server.GetState 2> /dev/null | grep -q "int32 2"
}
for _ in $(seq 600); do
    daemon_ready && break
    sleep 0.1
done
daemon_ready || { cat /run/test/avahi.log; echo "the private avahi-daemon did not start"; exit 1; }

# (Not the test without a daemon: D-Bus keeps the first system bus address it read.)
LORVANE_DNS_SD_DAEMON=1 "$publisher_test" --gtest_filter="WithDaemon.*"

# lorvane serve --publish prints both address lines of each server and is seen by clients.
home=/run/test/home
mkdir -p "$home/Documents"
"$lorvane" serve --http=0 --ftp=0 --publish --home "$home" > /run/test/serve.out &
serve=$!
pids+=($serve)
for _ in $(seq 600); do
    [ "$(wc -l < /run/test/serve.out)" -ge 6 ] && break
    sleep 0.1
done
cat /run/test/serve.out
http_port=$(sed -n 's|^• http://10.9.0.1:\([0-9]*\)$|\1|p' /run/test/serve.out)
ftp_port=$(sed -n 's|^• ftp://10.9.0.1:\([0-9]*\)$|\1|p' /run/test/serve.out)
grep -qx "• http://\[fd00:9::1\]:$http_port" /run/test/serve.out
grep -qx "• ftp://\[fd00:9::1\]:$ftp_port" /run/test/serve.out
grep -qx "• http://lorvane-dns-sd.local:$http_port" /run/test/serve.out
grep -qx "• ftp://lorvane-dns-sd.local:$ftp_port" /run/test/serve.out
# The HTTP server answers on both of the addresses it prints (they are this namespace's own).
curl -sf -o /dev/null "http://10.9.0.1:$http_port/index.html"
curl -sfg -o /dev/null "http://[fd00:9::1]:$http_port/index.html"
found=no
for _ in $(seq 60); do
    services=$(avahi-browse --resolve --terminate --parsable _netclass._tcp 2> /dev/null)
    # Each service on IPv4 and on IPv6, with the addresses of the namespace's network.
    if grep -q "^=;lan0;IPv4;lorvane-dns-sd;_netclass._tcp;local;lorvane-dns-sd.local;10.9.0.1;$http_port;" <<< "$services" &&
        grep -q "^=;lan0;IPv6;lorvane-dns-sd;_netclass._tcp;local;lorvane-dns-sd.local;fd00:9::1;$http_port;" <<< "$services" &&
        grep -q "^=;lan0;IPv4;lorvane-dns-sd\\\\032\\\\0352;_netclass._tcp;local;lorvane-dns-sd.local;10.9.0.1;$ftp_port;" <<< "$services" &&
        grep -q "^=;lan0;IPv6;lorvane-dns-sd\\\\032\\\\0352;_netclass._tcp;local;lorvane-dns-sd.local;fd00:9::1;$ftp_port;" <<< "$services"; then
        found=yes
        break
    fi
done
[ $found = yes ] || { echo "avahi-browse did not show both services:"; echo "$services"; exit 1; }
kill -TERM "$serve"
wait "$serve"
echo "lorvane serve --publish: both services seen on IPv4 and IPv6"

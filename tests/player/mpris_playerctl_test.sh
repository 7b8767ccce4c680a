#!/usr/bin/env bash
# `lorvane play` as a desktop's media keys and "now playing" panel see it: on a private session
# bus, driven by the playerctl client. Exits 77 (skipped) when dbus-run-session or playerctl is
# not installed.
# Usage: mpris_playerctl_test.sh LORVANE MEDIA_DIR WORK_DIR
set -euo pipefail
lorvane=$1
media=$2
work=$3

if ! command -v playerctl > /dev/null; then
    echo "skipped: playerctl is not installed (Debian package playerctl)"
    exit 77
fi
if [ -z "${LORVANE_PRIVATE_BUS:-}" ]; then
    LORVANE_PRIVATE_BUS=1 exec bash "$(dirname "$0")/../support/on-private-bus.sh" \
        bash "$0" "$@"
fi

rm -rf "$work"
mkdir -p "$work"
events=$work/events.json

fail() {
    {
        echo "FAILED: $*"
        echo "--- events"
        cat "$events" 2> /dev/null || true
        echo "--- standard error of lorvane play"
        cat "$work/stderr" 2> /dev/null || true
    } >&2
    exit 1
}

# Without a session bus it plays all the same and says nothing about it.
env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work" \
    "$lorvane" play "$media/adts.aac" --audio-out=null --video-out=null \
    > "$work/no-bus.out" 2>&1 || fail "lorvane play without a bus: exit status $?"
[ ! -s "$work/no-bus.out" ] || fail "lorvane play without a bus printed: $(cat "$work/no-bus.out")"

"$lorvane" play "$media/minute_a.mp3" "$media/minute_b.mp3" "$media/minute_c.mp3" \
    --audio-out=null --video-out=null --repeat=all --events="$events" 2> "$work/stderr" &
pid=$!
trap 'kill "$pid" 2> /dev/null || true' EXIT

# Retries a condition until it holds, for a generous time on a loaded machine.
wait_for() {  # wait_for DESCRIPTION COMMAND...
    local what=$1
    shift
    local deadline=$((SECONDS + 120))
    until "$@"; do
        kill -0 "$pid" 2> /dev/null || fail "lorvane play ended while waiting for $what"
        [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
        sleep 0.1
    done
}
on_bus() { playerctl -l 2> /dev/null | grep -qx lorvane; }
status_is() { [ "$(playerctl -p lorvane status 2> /dev/null)" = "$1" ]; }
loaded() { grep -q "\"event\":\"loaded\",\"index\":$1," "$events" 2> /dev/null; }
ctl() { playerctl -p lorvane "$@" || fail "playerctl $* failed"; }

wait_for "the player on the bus" on_bus
wait_for "the first song to load" loaded 0
wait_for "the first song to play" status_is Playing

ctl play-pause
wait_for "pause" status_is Paused
ctl play
wait_for "play" status_is Playing
ctl next
wait_for "the second song to load" loaded 1
wait_for "the second song to play" status_is Playing

title=$(ctl metadata xesam:title)
[ "$title" = "Minute B" ] || fail "title is '$title'"
length=$(ctl metadata mpris:length)
[ "$length" -gt 59000000 ] && [ "$length" -lt 61000000 ] || fail "length is '$length'"
position=$(ctl position)
[[ "$position" =~ ^[0-9]+(\.[0-9]+)?$ ]] || fail "position is '$position'"

ctl volume 0.5
volume=$(ctl volume)
awk -v v="$volume" 'BEGIN { exit !(v == 0.5) }' || fail "volume is '$volume'"
# Above full volume, as far as the player's own slider goes.
ctl volume 1.5
volume=$(ctl volume)
awk -v v="$volume" 'BEGIN { exit !(v == 1.5) }' || fail "volume is '$volume', not 1.5"
# The rate is the playing speed; playerctl has no command for it, so it is set as a property.
rate() {  # rate [VALUE]: sets it when given, then prints it
    local player=org.mpris.MediaPlayer2.Player
    if [ $# -gt 0 ]; then
        gdbus call --session --dest org.mpris.MediaPlayer2.lorvane --object-path /org/mpris/MediaPlayer2 \
            --method org.freedesktop.DBus.Properties.Set "$player" Rate "<$1>" > /dev/null ||
            fail "setting the rate to $1 failed"
    fi
    gdbus call --session --dest org.mpris.MediaPlayer2.lorvane --object-path /org/mpris/MediaPlayer2 \
        --method org.freedesktop.DBus.Properties.Get "$player" Rate | tr -d '()<>,'
}
[ "$(rate 1.5)" = "1.5" ] || fail "rate is '$(rate)', not 1.5"
[ "$(rate 1.0)" = "1.0" ] || fail "rate is '$(rate)', not 1.0"

# Repeat and shuffle, as started and as a panel sets them.
[ "$(ctl loop)" = "Playlist" ] || fail "loop status is '$(playerctl -p lorvane loop)'"
[ "$(ctl shuffle)" = "Off" ] || fail "shuffle is '$(playerctl -p lorvane shuffle)'"
ctl loop Track
ctl shuffle On
[ "$(ctl loop)" = "Track" ] || fail "loop status after setting it is '$(playerctl -p lorvane loop)'"
[ "$(ctl shuffle)" = "On" ] || fail "shuffle after setting it is '$(playerctl -p lorvane shuffle)'"
ctl loop Playlist
ctl shuffle Off

# Stop leaves the player as its back action does: the resume point is kept and the command ends
# as a finished one.
ctl stop
code=0
wait "$pid" || code=$?
trap - EXIT
[ "$code" -eq 0 ] || fail "exit status after stop is $code"
[ ! -s "$work/stderr" ] || fail "lorvane play wrote to standard error"
grep -q '"event":"position","name":"minute_b.mp3"' "$events" || fail "no resume point stored"

# A shuffled ring: `next` steps through the three songs in some order, each once, and then on
# around the ring.
events="$work/shuffled.jsonl"
rm -f "$events"
"$lorvane" play "$media/minute_a.mp3" "$media/minute_b.mp3" "$media/minute_c.mp3" \
    --audio-out=null --video-out=null --repeat=all --shuffle --events="$events" \
    2> "$work/stderr" &
pid=$!
trap 'kill "$pid" 2> /dev/null || true' EXIT
loads() { grep -c '"event":"loaded"' "$events" 2> /dev/null || true; }
loads_reach() { [ "$(loads)" -ge "$1" ]; }
wait_for "the player on the bus" on_bus
for count in 1 2 3 4; do
    wait_for "song $count to load" loads_reach "$count"
    wait_for "song $count to play" status_is Playing
    [ "$count" -eq 4 ] || ctl next
done
names=$(grep '"event":"loaded"' "$events" | sed 's/.*"name":"\([^"]*\)".*/\1/')
[ "$(echo "$names" | head -3 | sort -u | wc -l)" -eq 3 ] ||
    fail "the first three songs of the ring are not the three songs: $names"
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
trap - EXIT
[ "$code" -eq 143 ] || fail "exit status after SIGTERM is $code, not 143"
echo "passed"

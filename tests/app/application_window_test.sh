#!/usr/bin/env bash
# The application as a user starts it, on a virtual X server: `lorvane --home DIR` shows its
# window; a second `lorvane --home DIR FILE` hands the file over and leaves at once; the first
# one plays it in its player window. Screenshots go to the work folder for review.
set -euo pipefail
lorvane=$1
media=$2
work=$3

rm -rf "$work"
mkdir -p "$work/home/Documents" "$work/config"
cp "$media/long_audio.m4a" "$work/home/Documents/Song.m4a"
export XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy LORVANE_ANIMATIONS=0
unset LORVANE_HOME

# Waits (generously, as on a loaded machine) until a top-level window whose title starts with
# that text exists (Qt adds " — Lorvane" to the titles of other windows).
wait_for_window() {
    for _ in $(seq 1 600); do
        if xwininfo -root -tree 2>/dev/null | grep -qF "\"$1"; then
            return 0
        fi
        if ! kill -0 "$app" 2>/dev/null; then
            echo "lorvane ended before showing \"$1\"" >&2
            return 1
        fi
        sleep 0.2
    done
    echo "no window \"$1\"" >&2
    return 1
}

"$lorvane" --home "$work/home" --screenshot="$work/main-window.png" 2> "$work/app.log" &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT
wait_for_window "Lorvane"
for _ in $(seq 1 300); do [ -s "$work/main-window.png" ] && break; sleep 0.2; done
test -s "$work/main-window.png"

# The second launch finds the first and gives it the file.
timeout 60 "$lorvane" --home "$work/home" "$work/home/Documents/Song.m4a"
wait_for_window "Song.m4a"
kill -0 "$app"

kill "$app"
wait "$app" 2>/dev/null || true
trap - EXIT

# A locked Documents: at start the window shows only the password page, nothing of the list.
python3 - "$work/home/Library/Database.sqlite" "$work/home/Documents" <<'PY'
import sqlite3, sys
with sqlite3.connect(sys.argv[1]) as store:
    store.execute("INSERT INTO PasswordFolder (path) VALUES (?)", (sys.argv[2],))
PY
"$lorvane" --home "$work/home" --screenshot="$work/locked-start.png" 2> "$work/locked.log" &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT
wait_for_window "Lorvane"
for _ in $(seq 1 300); do [ -s "$work/locked-start.png" ] && break; sleep 0.2; done
test -s "$work/locked-start.png"
kill "$app"
wait "$app" 2>/dev/null || true
trap - EXIT
echo "application window test passed"

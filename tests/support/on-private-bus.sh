#!/usr/bin/env bash
# Runs a command on a private session bus of its own, never the user's; exits 77 (skipped) when
# dbus-run-session is not installed.
set -euo pipefail
if ! command -v dbus-run-session > /dev/null; then
    echo "skipped: dbus-run-session is not installed (Debian package dbus)"
    exit 77
fi
exec dbus-run-session -- "$@"

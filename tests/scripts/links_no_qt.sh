#!/usr/bin/env bash
# The portable core links without Qt: each program given, built from core libraries only, needs
# no Qt library at run time.
set -euo pipefail
failures=0
for program in "$@"; do
    needed=$(readelf -d "$program" | grep NEEDED || true)
    if grep -q 'libQt' <<< "$needed"; then
        echo "FAIL $(basename "$program") links Qt:"
        grep 'libQt' <<< "$needed"
        failures=$((failures + 1))
    fi
done
exit $((failures > 0))

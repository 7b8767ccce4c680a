#!/usr/bin/env bash
# The program itself loads no media, text, database, Qt, screen, sound or network library:
# `help` and a command's usage start at once, and the commands come with the module that holds
# them (the engine's and the library's in one, the screens, devices and servers in the other).
#   startup_libraries_test.sh PROGRAM
set -euo pipefail
program=$1
loaded=$(ldd "$program")
status=0
for library in libav libsw libicu libsqlite3 libPoco libQt6 libSDL2 libgstreamer libupnp libEGL libGLX; do
    if grep -q "$library" <<< "$loaded"; then
        echo "the program loads $library at its start" >&2
        status=1
    fi
done
# Both modules are where the program looks for them, and each answers its own commands.
help=$("$program" help) || { echo "lorvane help failed" >&2; exit 1; }
grep -q '^usage: lorvane' <<< "$help" || { echo "lorvane help printed no usage" >&2; status=1; }
"$program" help probe | grep -q -- '--backend' || { echo "the core module gave no probe usage" >&2; status=1; }
"$program" help serve | grep -q -- '--http' || { echo "the command module gave no serve usage" >&2; status=1; }
exit $status

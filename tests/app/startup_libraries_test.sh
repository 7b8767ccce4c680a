#!/usr/bin/env bash
# The program itself loads only what the commands it runs without a window need: the screens
# (Qt Widgets, OpenGL), the sound devices (SDL), the system player (GStreamer) and UPnP come
# with the command module, loaded by the commands that use them.
#   startup_libraries_test.sh PROGRAM
set -euo pipefail
program=$1
loaded=$(ldd "$program")
status=0
for library in libQt6Widgets libQt6OpenGL libQt6Gui libSDL2 libgstreamer libupnp libEGL libGLX; do
    if grep -q "$library" <<< "$loaded"; then
        echo "the program loads $library at its start" >&2
        status=1
    fi
done
exit $status

#!/usr/bin/env bash
# The layering and size checks find what they are for, on small trees made here, and pass what
# is allowed.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

expect() {  # expect NAME WANTED-RC OUTPUT-FILE PATTERN...
    local name=$1 wanted=$2 output=$3 rc=$4
    shift 4
    if [[ $rc != "$wanted" ]]; then
        echo "FAIL $name: exit $rc, wanted $wanted"; cat "$output"; failures=$((failures + 1)); return
    fi
    for pattern in "$@"; do
        if ! grep -q -- "$pattern" "$output"; then
            echo "FAIL $name: no line matching '$pattern'"; cat "$output"; failures=$((failures + 1))
        fi
    done
}

put() {  # put PATH LINE...
    mkdir -p "$(dirname "$1")"
    local path=$1
    shift
    printf '%s\n' "$@" > "$path"
}

# Includes: one of each kind of fault, and their allowed neighbours.
tree=$scratch/includes
put "$tree/engine/decoder.cpp" '#include "engine/packet.h"' '#include "text/charset.h"' \
    '#include "subtitles/subtitle_tracks.h"'
put "$tree/text/charset.h" '#include <string>' '#include <QString>'
put "$tree/library/database.cpp" '#include "library/screens/album_view.h"'
put "$tree/library/screens/album_view.cpp" '#include <QWidget>' '#include "library/database.h"'
put "$tree/output/equalizer.cpp" '#include <QtCore/QObject>'
put "$tree/player/play_list.cpp" '#include "app/preferences.h"'
put "$tree/app/main.cpp" '#include <QApplication>' '#include "player/screens/controller.h"'
set +e
python3 "$source_dir/scripts/check-includes" --rules "$source_dir/scripts/include-rules" "$tree" \
    > "$scratch/out" 2>&1
rc=$?
set -e
expect "forbidden includes" 1 "$scratch/out" "$rc" \
    'engine/decoder.cpp:3: includes subtitles/subtitle_tracks.h' \
    'text/charset.h:2: includes QString' \
    'library/database.cpp:1: includes library/screens/album_view.h' \
    'output/equalizer.cpp:1: includes QtCore/QObject' \
    'player/play_list.cpp:1: includes app/preferences.h' \
    '^5 forbidden include'

rm "$tree/engine/decoder.cpp" "$tree/text/charset.h" "$tree/library/database.cpp" \
    "$tree/output/equalizer.cpp" "$tree/player/play_list.cpp"
set +e
python3 "$source_dir/scripts/check-includes" --rules "$source_dir/scripts/include-rules" "$tree" \
    > "$scratch/out" 2>&1
rc=$?
set -e
expect "allowed includes" 0 "$scratch/out" "$rc"

# Sizes: a long function, a long file, and an allowance with its reason.
tree=$scratch/sizes
{
    echo 'int Player::play(int speed) const {'
    for i in $(seq 1 85); do echo "    speed += $i;  // {"; done
    echo '    return speed;'
    echo '}'
    echo 'int Player::stop() {'
    echo '    auto later = [] { return "}"; };'
    echo '    return 0;'
    echo '}'
} > "$scratch/player.cpp"
mkdir -p "$tree/player" "$tree/engine"
cp "$scratch/player.cpp" "$tree/player/player.cpp"
seq 1 501 | sed 's/^/\/\/ line /' > "$tree/engine/big.cpp"
cp "$scratch/player.cpp" "$tree/engine/kept.cpp"
put "$scratch/allowances" 'engine/kept.cpp Player::play : a table of cases, kept whole' \
    'engine/gone.cpp : split long ago'
set +e
python3 "$source_dir/scripts/check-sizes" --allowances "$scratch/allowances" "$tree" \
    > "$scratch/out" 2>&1
rc=$?
set -e
expect "sizes" 1 "$scratch/out" "$rc" \
    'player/player.cpp:1: Player::play is 88 lines' \
    'engine/big.cpp: 501 lines' \
    'line 2 (engine/gone.cpp) is no longer needed' \
    '^2 unit(s) over the limits'
if grep -q 'kept.cpp\|stop' "$scratch/out"; then
    echo "FAIL sizes: reported an allowed or short function"; cat "$scratch/out"
    failures=$((failures + 1))
fi
set +e
python3 "$source_dir/scripts/check-sizes" --warn-only --allowances "$scratch/allowances" "$tree" \
    > "$scratch/out" 2>&1
rc=$?
set -e
expect "sizes reported only" 0 "$scratch/out" "$rc" '(reported only)'

exit $((failures > 0))

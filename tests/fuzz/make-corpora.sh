#!/usr/bin/env bash
# Fills the fuzz targets' working corpora, one folder per target under $1: the committed seeds, and
# the same texts in the legacy character sets they arrive in, made by iconv. Inputs already there
# are kept, so a corpus grows from run to run.
set -euo pipefail
out=${1:?usage: make-corpora.sh CORPORA_DIR}
seeds=$(cd "$(dirname "$0")/seeds" && pwd)

for dir in "$seeds"/*/; do
    target=$(basename "$dir")
    mkdir -p "$out/$target"
    cp -n "$dir"* "$out/$target/"
done

# legacy TARGET NAME CHARSET SOURCE [SELECTOR]: SOURCE (UTF-8) in CHARSET as TARGET's input NAME,
# after the SELECTOR byte (octal) when given.
legacy() {
    local file=$out/$1/$2
    [ -s "$file" ] && return 0
    { [ -z "${5:-}" ] || printf "\\${5}"; iconv -f UTF-8 -t "$3" "$seeds/$4"; } > "$file.tmp"
    mv "$file.tmp" "$file"
}
legacy cue_sheet cyrillic-1251.cue WINDOWS-1251 cue_sheet/cyrillic.cue
legacy m3u_playlist cyrillic-1251.m3u WINDOWS-1251 m3u_playlist/cyrillic.m3u

# The character-set target's first byte picks a charset by its index in the target's list.
mkdir -p "$out/charset"
legacy charset cue-utf8 UTF-8 cue_sheet/cyrillic.cue 000
legacy charset cue-1251 WINDOWS-1251 cue_sheet/cyrillic.cue 026
legacy charset m3u-koi8 KOI8-R m3u_playlist/cyrillic.m3u 034
legacy charset m3u-iso-8859-5 ISO-8859-5 m3u_playlist/cyrillic.m3u 017
legacy charset m3u-utf16 UTF-16LE m3u_playlist/cyrillic.m3u 002
legacy charset album-latin1 ISO-8859-1 cue_sheet/album.cue 015
[ -s "$out/charset/invalid-utf8" ] || printf '\000ab\377\376cd' > "$out/charset/invalid-utf8"

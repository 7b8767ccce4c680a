#!/usr/bin/env python3
"""Character sets of side subtitle files: the corpus of tests/fixtures/media/subtitle_corpus.py
(dialogue of twenty languages in their legacy sets, UTF-8 and UTF-16; SubRip and ASS; full,
short and mostly-English files) read by Lorvane (bench/subtitle_cues: the side-file reader with
its own detection), and read after `uchardet` names the set and iconv converts the file to UTF-8.
A cue is right when its start and text equal those of the same file written in UTF-8; a file is
right when all its cues are.

Usage: python3 bench/subtitle_charsets.py [BUILD_DIR]   (default: build)
"""
import collections
import os
import shutil
import subprocess
import sys
import unicodedata

from bench_common import build_folder

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
corpus = os.path.join(build_folder(), "bench", "subtitle_corpus")
converted = os.path.join(build_folder(), "bench", "subtitle_corpus_uchardet")
shutil.rmtree(corpus, ignore_errors=True)
shutil.rmtree(converted, ignore_errors=True)
subprocess.run([sys.executable, os.path.join(root, "tests", "fixtures", "media",
                                             "subtitle_corpus.py"), corpus], check=True)
os.makedirs(converted)
names = sorted(n for n in os.listdir(corpus) if os.path.isfile(os.path.join(corpus, n)))


def cues(files):
    """{file: [(start, text), ...]} as Lorvane's side-file reader gives them."""
    output = subprocess.run([os.path.join(build_folder(), "bench", "subtitle_cues"), *files],
                            check=True, capture_output=True).stdout.decode("utf-8", "replace")
    result = collections.defaultdict(list)
    for line in output.splitlines():
        path, start, text = line.split("\t", 2)
        result[os.path.basename(path)].append((int(start), unicodedata.normalize("NFC", text)))
    return result


uchardet_names = {}
for name in names:
    source = os.path.join(corpus, name)
    detected = subprocess.run(["uchardet", source], capture_output=True,
                              text=True).stdout.strip()
    uchardet_names[name] = detected
    with open(source, "rb") as raw:
        data = raw.read()
    if detected not in ("", "unknown", "ASCII"):
        # What a player does with the name: convert with iconv, keeping what converts.
        data = subprocess.run(["iconv", "-f", detected, "-t", "UTF-8"], input=data,
                              capture_output=True).stdout
    with open(os.path.join(converted, name), "wb") as out:
        out.write(data)

reference = cues([os.path.join(corpus, "reference", n) for n in names])
ours = cues([os.path.join(corpus, n) for n in names])
theirs = cues([os.path.join(converted, n) for n in names])


def score(read, name):
    expected = reference[name]
    right = sum(1 for got, want in zip(read.get(name, []), expected) if got == want)
    return right, len(expected), right == len(expected) and len(read.get(name, [])) == len(expected)


def charset_class(name):
    charset = name.split("_")[1]
    return "SHIFT_JIS (CP932)" if charset == "CP932" else charset


def kind_class(name):
    return {"srt": "SubRip", "ass": "ASS", "short": "short (3 cues)",
            "mixed": "mostly English"}[name.rsplit(".", 1)[0].split("_")[2]]


rows = {}
for classify in (charset_class, kind_class, lambda name: "all"):
    for name in sorted(names, key=classify):
        row = rows.setdefault(classify(name), collections.Counter())
        ours_cues, total, ours_file = score(ours, name)
        theirs_cues, _, theirs_file = score(theirs, name)
        row.update(files=1, ours_files=int(ours_file), theirs_files=int(theirs_file),
                   cues=total, ours_cues=ours_cues, theirs_cues=theirs_cues)

print("| class | files | files right: Lorvane | uchardet | cues | cues right: Lorvane | uchardet |")
print("|---|---|---|---|---|---|---|")
for label, row in rows.items():
    print(f"| {label} | {row['files']} | {row['ours_files']} | {row['theirs_files']} | "
          f"{row['cues']} | {row['ours_cues']} | {row['theirs_cues']} |")
print()
for name in names:
    ours_file = score(ours, name)[2]
    theirs_file = score(theirs, name)[2]
    if not (ours_file and theirs_file):
        print(f"{name}: Lorvane {'right' if ours_file else 'WRONG'}, "
              f"uchardet ({uchardet_names[name]}) {'right' if theirs_file else 'WRONG'}")

#!/usr/bin/env python3
"""The Music folder at a size users have: `lorvane library albums` over 10,000 songs (100 albums
of 100 tagged MP3 files), with a new home (nothing known yet) and again with the same home (what
the first listing learnt is kept), medians of 3 rounds; the peak memory of each; and the size of
the files the home's Library folder then holds.

Usage: python3 bench/music_library.py [BUILD_DIR] [OTHER_LORVANE...]
Each OTHER_LORVANE (the program of an older build, copied aside with its lib/ folder) runs in the
same rounds, alternating.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_common import build_folder, lorvane

ALBUMS = 100
SONGS = 100
ROUNDS = 3

music = os.path.join(build_folder(), "bench", "music-10000")
if not os.path.exists(os.path.join(music, ".complete")):
    shutil.rmtree(music, ignore_errors=True)
    for a in range(ALBUMS):
        folder = os.path.join(music, f"Artist {a:03d}", f"Album {a:03d}")
        os.makedirs(folder)
        template = os.path.join(folder, "template.mp3")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        f"sine=frequency={220 + a}:duration=1", "-c:a", "libmp3lame",
                        "-metadata", f"album=Album {a:03d} — Été",
                        "-metadata", f"artist=Artist {a:03d}", template], check=True)
        with open(template, "rb") as source:
            data = source.read()
        os.remove(template)
        for s in range(SONGS):
            with open(os.path.join(folder, f"{s + 1:03d} Song.mp3"), "wb") as target:
                target.write(data)
    open(os.path.join(music, ".complete"), "w").close()

programs = [lorvane()] + sys.argv[2:]


def listing(program, home):
    """(wall seconds, peak RSS MiB) of one `library albums` run."""
    start = time.monotonic()
    process = subprocess.Popen([program, "library", "albums", "--music", music, "--home", home],
                               stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{program}: library albums failed")
    return time.monotonic() - start, usage.ru_maxrss / 1024


def library_size(home):
    total = 0
    for root, _, files in os.walk(os.path.join(home, "Library")):
        total += sum(os.path.getsize(os.path.join(root, f)) for f in files)
    return total / (1024 * 1024)


results = {}
for _ in range(ROUNDS):
    for program in programs:
        home = tempfile.mkdtemp(prefix="lorvane-music-")
        try:
            first = listing(program, home)
            second = listing(program, home)
            results.setdefault(program, []).append((first, second, library_size(home)))
        finally:
            shutil.rmtree(home, ignore_errors=True)

print(f"songs: {ALBUMS * SONGS}")
print(f"{'program':44} {'first s':>8} {'MiB':>6} {'again s':>8} {'MiB':>6} {'Library MiB':>12}")
for program, runs in results.items():
    first = statistics.median(r[0][0] for r in runs)
    first_rss = statistics.median(r[0][1] for r in runs)
    second = statistics.median(r[1][0] for r in runs)
    second_rss = statistics.median(r[1][1] for r in runs)
    size = statistics.median(r[2] for r in runs)
    print(f"{program:44} {first:8.2f} {first_rss:6.1f} {second:8.2f} {second_rss:6.1f} {size:12.2f}")

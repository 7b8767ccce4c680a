#!/usr/bin/env python3
"""`lorvane library albums` over a Music folder of 10,000 songs (100 folders of 100 copies of a
short tagged MP3): wall time of the first listing (a fresh home) and of the second (the same
home, nothing changed), medians of three each; then again after 100 songs changed.

Usage: python3 bench/library_albums.py [BUILD_DIR]   (SONGS=n for another count)
"""
import os
import shutil
import statistics
import subprocess
import tempfile
import time

from bench_common import build_folder, lorvane, media

SONGS = int(os.environ.get("SONGS", "10000"))
RUNS = 3
template = media("album_song.mp3", ["-f", "lavfi", "-i", "sine=frequency=440:duration=0.3",
                                    "-c:a", "libmp3lame", "-metadata", "title=A Song",
                                    "-metadata", "album=Bench Album", "-metadata", "track=3"])
work = tempfile.mkdtemp(prefix="lorvane-albums-", dir=os.path.join(build_folder(), "bench"))
music = os.path.join(work, "Music")
for i in range(SONGS):
    folder = os.path.join(music, f"folder {i // 100:03d}")
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(template, os.path.join(folder, f"song {i % 100:02d}.mp3"))


def listing(home):
    began = time.monotonic()
    subprocess.run([lorvane(), "library", "albums", "--music", music, "--home", home],
                   check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - began


try:
    first, second, changed = [], [], []
    for run in range(RUNS):
        home = os.path.join(work, f"home{run}")
        first.append(listing(home))
        second.append(listing(home))
        for i in range(0, SONGS, SONGS // 100 or 1):
            path = os.path.join(music, f"folder {i // 100:03d}", f"song {i % 100:02d}.mp3")
            os.utime(path, (time.time(), time.time() + run + 1))
        changed.append(listing(home))
finally:
    shutil.rmtree(work)

print(f"{SONGS} songs, medians of {RUNS}: first listing {statistics.median(first):.2f} s "
      f"(goal at most 3 s), second {statistics.median(second):.2f} s (goal at most 0.5 s), "
      f"after 100 changed {statistics.median(changed):.2f} s")

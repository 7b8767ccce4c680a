#!/usr/bin/env python3
"""Time from process start to the first picture of a 1080p H.264 + AAC MP4 (the file a phone or
a download gives), on each back end of `lorvane play` (`--backend=system`, the default for such a
file, and `--backend=engine`) beside mpv, medians of RUNS alternating rounds. Every run of ours
gets a new home, so that no resume point of an earlier run makes it start with a seek.

Taken from outside on the monotonic clock: from just before the process starts to the
steady-clock time of the first row of our sync log, and to the moment mpv's log line "first
video frame after restart shown" arrives on its pipe.

Usage: python3 bench/first_picture.py [BUILD_DIR]
"""
import os
import shutil
import statistics
import subprocess
import tempfile
import time

from bench_common import lorvane, media
from video_peers import mpv_first_picture

RUNS = 5

clip = media("movie_1080p_10s.mp4", [
    "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=10", "-f", "lavfi", "-i",
    "sine=frequency=440:duration=10", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
    "yuv420p", "-c:a", "aac", "-movflags", "+faststart"])


def first_picture(backend):
    home = tempfile.mkdtemp(prefix="lorvane-first-picture-")
    log = os.path.join(home, "sync.csv")
    try:
        start = time.monotonic_ns()
        subprocess.run([lorvane(), "play", clip, "--home", home, "--backend=" + backend,
                        "--video-out=null", "--audio-out=null", "--quit-after=1",
                        "--sync-log=" + log], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        with open(log) as rows:
            return (int(rows.readline().split(",")[0]) - start) / 1e9
    finally:
        shutil.rmtree(home, ignore_errors=True)


measures = {"system": lambda: first_picture("system"), "engine": lambda: first_picture("engine"),
            "mpv": lambda: mpv_first_picture(clip)}
results = {name: [] for name in measures}
for _ in range(RUNS):
    for name, measure in measures.items():
        results[name].append(measure())
medians = {name: statistics.median(values) for name, values in results.items()}
print(f"first picture from process start, medians of {RUNS} alternating runs:")
for name in ("system", "engine"):
    print(f"  lorvane {name:7} {medians[name] * 1000:5.0f} ms  "
          f"{medians[name] / medians['mpv']:.2f} x mpv (goal <= 0.8)")
print(f"  mpv            {medians['mpv'] * 1000:5.0f} ms")

#!/usr/bin/env python3
"""Media analysis of a folder of 200 generated media files with one `lorvane analyze` run,
against `ffprobe -show_format -show_streams` on each file; then the database's lookups per
second with the fingerprint check on (bench/database_lookups).

Usage: python3 bench/library_analysis.py [BUILD_DIR]   (default: build)
"""
import glob
import os
import subprocess
import time

from bench_common import build_folder, lorvane

folder = os.path.join(build_folder(), "bench", "library")
os.makedirs(folder, exist_ok=True)
kinds = [
    ("mp3", ["-f", "lavfi", "-i", "sine=frequency=440:duration=5", "-c:a", "libmp3lame"]),
    ("m4a", ["-f", "lavfi", "-i", "sine=frequency=550:duration=5", "-c:a", "aac"]),
    ("mkv", ["-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i",
             "sine=duration=3", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"]),
    ("flac", ["-f", "lavfi", "-i", "sine=frequency=660:duration=5", "-c:a", "flac"]),
]
for kind, arguments in kinds:
    template = os.path.join(folder, "template." + kind)
    if not os.path.exists(template):
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", *arguments, template],
                       check=True)
    for i in range(50):
        copy = os.path.join(folder, f"item{i:03d}.{kind}")
        if not os.path.exists(copy):
            with open(template, "rb") as source, open(copy, "wb") as target:
                target.write(source.read())
files = sorted(f for f in glob.glob(os.path.join(folder, "item*")))

start = time.perf_counter()
subprocess.run([lorvane(), "analyze", *files], check=True, stdout=subprocess.DEVNULL)
ours = time.perf_counter() - start
start = time.perf_counter()
for path in files:
    subprocess.run(["ffprobe", "-v", "error", "-show_format", "-show_streams", path], check=True,
                   stdout=subprocess.DEVNULL)
ffprobe = time.perf_counter() - start
print(f"files:                  {len(files)}")
print(f"lorvane analyze:        {ours * 1000 / len(files):.2f} ms per file")
print(f"ffprobe, one per file:  {ffprobe * 1000 / len(files):.2f} ms per file")
print(f"ratio:                  {ours / ffprobe:.3f}  (goal: below 1)")
subprocess.run([os.path.join(build_folder(), "bench", "database_lookups")], check=True)

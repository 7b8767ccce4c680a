#!/usr/bin/env python3
"""The same 30-second 1080p25 H.264 + AAC MP4 played with null outputs by our engine
(`--backend=engine`), by the system player (`--backend=system`, GStreamer's playbin) and by mpv
(`--vo=null --ao=null`, which keeps real-time pace), and decoded unpaced by `ffmpeg -f null`:
whole-process CPU time (user + system) and peak resident memory of each, runs alternating,
medians printed with the ratios.

Usage: python3 bench/backend_comparison.py [BUILD_DIR] [RUNS]   (default: build, 3 runs)
"""
import os
import shutil
import statistics
import subprocess
import sys

from bench_common import lorvane, media

ENCODING = [
    "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=30",
    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=30",
    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "50", "-b:v", "8M",
    "-c:a", "aac", "-ac", "2"]


def measured(command):
    """CPU seconds (user + system) and peak resident memory in MiB of one run of `command`."""
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        raise RuntimeError(f"{command[0]} failed ({status})")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def players(clip):
    headless = ["--video-out=null", "--audio-out=null"]
    runs = {
        "engine": [lorvane(), "play", clip, "--backend=engine", *headless],
        "system player": [lorvane(), "play", clip, "--backend=system", *headless],
        "ffmpeg -f null": ["ffmpeg", "-nostdin", "-loglevel", "error", "-i", clip, "-f", "null",
                           "-"],
    }
    if shutil.which("mpv"):
        runs["mpv"] = ["mpv", "--no-config", "--really-quiet", "--vo=null", "--ao=null", clip]
    return runs


def compare(clip, rounds):
    runs = players(clip)
    results = {name: [] for name in runs}
    for _ in range(rounds):
        for name, command in runs.items():
            results[name].append(measured(command))
    medians = {name: (statistics.median(c for c, _ in values),
                      statistics.median(m for _, m in values))
               for name, values in results.items()}
    engine_cpu, engine_memory = medians["engine"]
    print(f"MP4, {rounds} alternating runs, medians:")
    for name, (cpu, memory) in medians.items():
        each = ", ".join(f"{c:.2f}" for c, _ in results[name])
        print(f"  {name:15} {cpu:5.2f} s CPU ({each})  {memory:6.1f} MiB  "
              f"x engine: CPU {cpu / engine_cpu:.2f}, memory {memory / engine_memory:.2f}")
    return medians


def main():
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    compare(media("movie_1080p_30s.mp4", ENCODING), rounds)


if __name__ == "__main__":
    main()

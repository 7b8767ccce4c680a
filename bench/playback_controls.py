#!/usr/bin/env python3
"""CPU cost of the speed's tempo stage and of the volume's soft limiter: the same 20-second AAC
file through `lorvane play --audio-out=null` plain, at 1.5x and 0.75x speed (each stretch does the
whole file's sound, in less or more wall time), and at 150 % volume; runs alternate, medians of
RUNS (default 3) of whole-process CPU time. Goal: each at most 10 % over plain playback.

Usage: python3 bench/playback_controls.py [BUILD_DIR]   (default: build)
"""
import os
import statistics

from bench_common import cpu_seconds, lorvane, media

clip = media("tone_20s.m4a", [
    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=20",
    "-f", "lavfi", "-i", "anoisesrc=d=20:c=pink:r=48000:a=0.1", "-filter_complex",
    "amix=inputs=2", "-ac", "2", "-c:a", "aac", "-b:a", "192k"])

plain = [lorvane(), "play", clip, "--audio-out=null"]
runs = {
    "plain": plain,
    "speed 1.5": [*plain, "--speed=1.5"],
    "speed 0.75": [*plain, "--speed=0.75"],
    "volume 150 %": [*plain, "--volume=150"],
}
times = {name: [] for name in runs}
for _ in range(int(os.environ.get("RUNS", "3"))):
    for name, command in runs.items():
        times[name].append(cpu_seconds(command))

median = {name: statistics.median(values) for name, values in times.items()}
for name, values in times.items():
    over = (median[name] / median["plain"] - 1) * 100
    print(f"{name + ':':15} {median[name]:.3f} s CPU  {over:+5.1f} % over plain  (runs: "
          + ", ".join(f"{v:.3f}" for v in values) + ")")
print("goal: each at most +10 %")

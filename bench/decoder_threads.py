#!/usr/bin/env python3
"""Big pictures in real time: an 8-second 3840x2160 HEVC Main10 clip at 60 Mb/s with sound, played by
`lorvane play --backend=engine --video-out=null --audio-out=null --sync-log=...` beside
`mpv --vo=null --ao=null`, alternating, pinned to CORES cores (default 3) with `taskset`.

Reports, medians of RUNS rounds (default 3): wall time (real time is 8 s), whole-process CPU
time, and from our sync log the pictures presented and how many were more than 100 ms behind the
sound heard. Also the 1080p25 H.264 clip of video_playback.py, which must stay on its cheaper
one-thread path.

Usage: python3 bench/decoder_threads.py [BUILD_DIR]   (default: build)
"""
import os
import resource
import statistics
import subprocess
import time

from bench_common import build_folder, lorvane, media

cores = os.environ.get("CORES", "3")
runs = int(os.environ.get("RUNS", "3"))
pin = ["taskset", "-c", ",".join(str(i) for i in range(int(cores)))]

# Grain keeps the bit rate of a camera's (60 Mb/s): a clean test pattern decodes on one core.
uhd = media("movie_2160p_hevc10_8s.mkv", [
    "-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=25:duration=8,noise=alls=12:allf=t",
    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=8",
    "-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le", "-b:v", "60M",
    "-x265-params", "log-level=error", "-c:a", "aac", "-ac", "2"])
hd = media("movie_1080p_30s.mkv", [
    "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=30",
    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=30",
    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "50", "-b:v", "8M",
    "-c:a", "aac", "-ac", "2"])


def timed(command):
    """(wall seconds, CPU seconds) of running `command` to its end."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def ours(clip, log):
    wall, cpu = timed(pin + [lorvane(), "play", clip, "--backend=engine", "--video-out=null",
                             "--audio-out=null", "--sync-log=" + log])
    rows = [tuple(int(v) for v in line.split(",")) for line in open(log)]
    late = sum(1 for _, picture, audio in rows if audio - picture > 100_000_000)
    return wall, cpu, len(rows), late


def mpv(clip):
    return timed(pin + ["mpv", "--no-config", "--really-quiet", "--vo=null", "--ao=null", clip])


log = os.path.join(build_folder(), "bench", "threads-sync.csv")
for name, clip, pictures in (("2160p HEVC 10-bit, 8 s", uhd, 200), ("1080p H.264, 30 s", hd, 750)):
    results, peers = [], []
    for _ in range(runs):
        results.append(ours(clip, log))
        peers.append(mpv(clip))
    wall = statistics.median(r[0] for r in results)
    cpu = statistics.median(r[1] for r in results)
    shown = statistics.median(r[2] for r in results)
    late = statistics.median(r[3] for r in results)
    peer_wall = statistics.median(p[0] for p in peers)
    peer_cpu = statistics.median(p[1] for p in peers)
    print(f"{name} on {cores} cores:")
    print(f"  lorvane: wall {wall:.2f} s, CPU {cpu:.2f} s, pictures {shown:.0f} of {pictures}, "
          f"late by > 100 ms {late:.0f}  (runs: " +
          ", ".join(f"{r[0]:.1f}/{r[1]:.1f}" for r in results) + ")")
    print(f"  mpv:     wall {peer_wall:.2f} s, CPU {peer_cpu:.2f} s  (runs: " +
          ", ".join(f"{p[0]:.1f}/{p[1]:.1f}" for p in peers) + ")")
    print(f"  CPU ratio to mpv {cpu / peer_cpu:.2f}")

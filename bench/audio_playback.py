#!/usr/bin/env python3
"""CPU time of playing a 30-second AAC file through `lorvane play --audio-out=null`, side by side
with mpv playing it to its null output (both at real-time pace) and FFmpeg's command line decoding
it (`ffmpeg -i FILE -f null -`): runs alternate, medians of RUNS (default 3).

Usage: python3 bench/audio_playback.py [BUILD_DIR]   (default: build)
Environment: RUNS=n; LORVANE_BEFORE=path adds the `lorvane` of another build; EQ=1 adds a run of ours with ten non-zero equalizer gains to each round.
"""
import os
import statistics

from bench_common import cpu_seconds, ffmpeg_decode_seconds, lorvane, media

clip = media("tone_30s.m4a", [
    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=30",
    "-f", "lavfi", "-i", "anoisesrc=d=30:c=pink:r=44100:a=0.1", "-filter_complex",
    "amix=inputs=2", "-ac", "2", "-c:a", "aac", "-b:a", "192k"])

runs = {
    "lorvane": [lorvane(), "play", clip, "--audio-out=null", "--eq=0,0,0,0,0,0,0,0,0,0"],
    "mpv": ["mpv", "--no-config", "--really-quiet", "--no-video", "--ao=null", clip],
}
# LORVANE_BEFORE=path adds another build of ours (an earlier commit's) to each round.
if os.environ.get("LORVANE_BEFORE"):
    runs["lorvane before"] = [os.environ["LORVANE_BEFORE"], *runs["lorvane"][1:]]
if os.environ.get("EQ"):
    runs["lorvane, ten gains"] = [lorvane(), "play", clip, "--audio-out=null",
                                  "--eq=-1.2,1.2,2.4,3.6,-1.2,-1.2,0.6,0.6,4.8,4.8"]
times = {name: [] for name in [*runs, "ffmpeg decode"]}
for _ in range(int(os.environ.get("RUNS", "3"))):
    for name, command in runs.items():
        times[name].append(cpu_seconds(command))
    times["ffmpeg decode"].append(ffmpeg_decode_seconds(clip))

median = {name: statistics.median(values) for name, values in times.items()}
for name, values in times.items():
    print(f"{name + ':':22} {median[name]:.3f} s CPU  (runs: "
          + ", ".join(f"{v:.3f}" for v in values) + ")")
ours = median["lorvane"]
print(f"lorvane / mpv:          {ours / median['mpv']:.2f}  (goal <= 0.45)")
print(f"lorvane / decode:       {ours / median['ffmpeg decode']:.2f}  (goal <= 1.8)")

#!/usr/bin/env python3
"""CPU time of playing a 60-second AAC file through `lorvane play --audio-out=null`, against
FFmpeg's command line decoding the same file (`ffmpeg -i FILE -f null -`), in one run.

Usage: python3 bench/audio_playback.py [BUILD_DIR]   (default: build)
"""
import os
import resource
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else "build"
lorvane = os.path.join(build, "app", "lorvane")
folder = os.path.join(build, "bench")
os.makedirs(folder, exist_ok=True)
clip = os.path.join(folder, "tone_60s.m4a")
if not os.path.exists(clip):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=44100:duration=60", "-f", "lavfi", "-i",
                    "anoisesrc=d=60:c=pink:r=44100:a=0.1", "-filter_complex", "amix=inputs=2",
                    "-ac", "2", "-c:a", "aac", "-b:a", "192k", clip], check=True)


def cpu_seconds(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


ffmpeg = cpu_seconds(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", clip, "-f", "null", "-"])
flat = cpu_seconds([lorvane, "play", clip, "--audio-out=null", "--eq=0,0,0,0,0,0,0,0,0,0"])
shaped = cpu_seconds([lorvane, "play", clip, "--audio-out=null",
                      "--eq=-1.2,1.2,2.4,3.6,-1.2,-1.2,0.6,0.6,4.8,4.8"])
print(f"ffmpeg decode:            {ffmpeg:.3f} s CPU")
print(f"lorvane, no gains:        {flat:.3f} s CPU  ratio {flat / ffmpeg:.2f}  (goal < 1.3)")
print(f"lorvane, ten gains:       {shaped:.3f} s CPU  ratio {shaped / ffmpeg:.2f}  (goal < 1.5)")

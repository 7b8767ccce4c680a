#!/usr/bin/env python3
"""CPU time of playing a 60-second AAC file through `lorvane play --audio-out=null`, against
FFmpeg's command line decoding the same file (`ffmpeg -i FILE -f null -`), in one run.

Usage: python3 bench/audio_playback.py [BUILD_DIR]   (default: build)
"""
from bench_common import cpu_seconds, ffmpeg_decode_seconds, lorvane, media

clip = media("tone_60s.m4a", [
    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=60",
    "-f", "lavfi", "-i", "anoisesrc=d=60:c=pink:r=44100:a=0.1", "-filter_complex",
    "amix=inputs=2", "-ac", "2", "-c:a", "aac", "-b:a", "192k"])

ffmpeg = ffmpeg_decode_seconds(clip)
flat = cpu_seconds([lorvane(), "play", clip, "--audio-out=null", "--eq=0,0,0,0,0,0,0,0,0,0"])
shaped = cpu_seconds([lorvane(), "play", clip, "--audio-out=null",
                      "--eq=-1.2,1.2,2.4,3.6,-1.2,-1.2,0.6,0.6,4.8,4.8"])
print(f"ffmpeg decode:            {ffmpeg:.3f} s CPU")
print(f"lorvane, no gains:        {flat:.3f} s CPU  ratio {flat / ffmpeg:.2f}  (goal < 1.3)")
print(f"lorvane, ten gains:       {shaped:.3f} s CPU  ratio {shaped / ffmpeg:.2f}  (goal < 1.5)")

#!/usr/bin/env python3
"""Headless playback of a 30-second 1080p H.264 + AAC clip with `lorvane play --video-out=null
--audio-out=null --sync-log=...`: its CPU time against `ffmpeg -i FILE -f null -` decoding the
same file, and how close to their due time the pictures were presented.

A picture is due when the audio being heard reaches its timestamp; the sync log has, for every
present, the picture's timestamp and the timestamp of the audio heard at that moment.

Then the same pictures and sound in MP4, three alternating rounds of our engine
(`--backend=engine`), the system player (`--backend=system`, the GStreamer path), mpv and
`ffmpeg -f null`, with null outputs (bench/backend_comparison.py, which also runs alone): CPU time
and peak memory of each against the engine's.

Usage: python3 bench/video_playback.py [BUILD_DIR]   (default: build)
"""
import os
import statistics

from backend_comparison import compare as compare_backends
from bench_common import build_folder, cpu_seconds, ffmpeg_decode_seconds, lorvane, media
from video_peers import report_engine_against_peers

encoding = [
    "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=30",
    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=30",
    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "50", "-b:v", "8M",
    "-c:a", "aac", "-ac", "2"]
clip = media("movie_1080p_30s.mkv", encoding)
# The system player takes MP4 only.
clip_mp4 = media("movie_1080p_30s.mp4", encoding)

log = os.path.join(build_folder(), "bench", "sync.csv")
ffmpeg = ffmpeg_decode_seconds(clip)
ours = cpu_seconds([lorvane(), "play", clip, "--video-out=null", "--audio-out=null",
                    "--sync-log=" + log])
rows = [tuple(int(v) for v in line.split(",")) for line in open(log)]
lateness = [abs(picture - audio) / 1e6 for _, picture, audio in rows[12:]]
gaps = [(b[0] - a[0]) / 1e6 for a, b in zip(rows, rows[1:])]
within = sum(1 for value in lateness if value <= 10) / len(lateness)
# Against the picture timeline itself: pictures are due at their timestamps plus one constant
# offset (the median), on the steady clock; this is the scheduler's own precision.
offsets = [steady - picture for steady, picture, _ in rows[12:]]
anchor = statistics.median(offsets)
schedule = [abs(offset - anchor) / 1e6 for offset in offsets]
on_time = sum(1 for value in schedule if value <= 10) / len(schedule)
print(f"ffmpeg decode:       {ffmpeg:.2f} s CPU")
print(f"lorvane headless:    {ours:.2f} s CPU  ratio {ours / ffmpeg:.2f}  (goal < 1.25)")
print(f"pictures presented:  {len(rows)}")
print(f"within 10 ms of the audio heard:    {within * 100:.1f} %  (goal 99 %)")
print(f"within 10 ms of the picture timeline: {on_time * 100:.1f} %")
print(f"offset to audio:     median {statistics.median(lateness):.1f} ms, "
      f"95th percentile {sorted(lateness)[int(0.95 * (len(lateness) - 1))]:.1f} ms")
print(f"present gaps:        median {statistics.median(gaps):.1f} ms, "
      f"min {min(gaps):.1f} ms, max {max(gaps):.1f} ms")

report_engine_against_peers(clip)

# The same pictures and sound in MP4 (the system player takes MP4 only): our engine, the system
# player, mpv and FFmpeg's decoding, alternating, with peak memory.
compare_backends(clip_mp4, 3)

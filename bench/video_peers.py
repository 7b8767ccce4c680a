"""Our engine beside the tools people play and decode with, on the same 1080p clip: the CPU time
of a whole headless play (`lorvane play --video-out=null --audio-out=null`) against
`ffmpeg -f null` decoding the file and mpv playing it with null outputs, and the time from process
start to the first picture against mpv's. Runs alternate between the three; medians of RUNS.

Time to the first picture is taken from outside on the monotonic clock: from just before the
process is started to the steady-clock time of the first row of our sync log, and to the moment
mpv's log line "first video frame after restart shown" arrives on its pipe."""
import os
import shutil
import statistics
import subprocess
import tempfile
import time

from bench_common import build_folder, cpu_seconds, ffmpeg_decode_seconds, lorvane

RUNS = 3
MPV = ["mpv", "--no-config", "--vo=null", "--ao=null"]


def engine_cpu(clip):
    return cpu_seconds([lorvane(), "play", clip, "--backend=engine", "--video-out=null",
                        "--audio-out=null"])


def mpv_cpu(clip):
    return cpu_seconds([*MPV, "--really-quiet", clip])


def engine_first_picture(clip):
    # A new home each time: a resume point left by the run before would start this one with a
    # seek.
    home = tempfile.mkdtemp(prefix="lorvane-first-picture-")
    log = os.path.join(home, "first_picture.csv")
    try:
        start = time.monotonic_ns()
        subprocess.run([lorvane(), "play", clip, "--home", home, "--backend=engine",
                        "--video-out=null", "--audio-out=null", "--quit-after=1",
                        "--sync-log=" + log], check=True, stdout=subprocess.DEVNULL)
        with open(log) as rows:
            first = int(rows.readline().split(",")[0])
        return (first - start) / 1e9
    finally:
        shutil.rmtree(home, ignore_errors=True)


def mpv_first_picture(clip):
    start = time.monotonic_ns()
    process = subprocess.Popen([*MPV, "--frames=1", "--msg-level=all=error,cplayer=v", clip],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    shown = None
    for line in process.stdout:
        if shown is None and "first video frame after restart shown" in line:
            shown = time.monotonic_ns()
    process.wait()
    if shown is None:
        raise RuntimeError("mpv showed no picture")
    return (shown - start) / 1e9


def median_of_alternating(measures, clip):
    """Runs each measure once per round, RUNS rounds; the median of each."""
    results = {name: [] for name in measures}
    for _ in range(RUNS):
        for name, measure in measures.items():
            results[name].append(measure(clip))
    return {name: statistics.median(values) for name, values in results.items()}


def report_engine_against_peers(clip):
    cpu = median_of_alternating({"decode": ffmpeg_decode_seconds, "engine": engine_cpu,
                                 "mpv": mpv_cpu}, clip)
    print(f"CPU, medians of {RUNS} alternating runs:")
    print(f"  ffmpeg -f null decode: {cpu['decode']:.2f} s")
    print(f"  lorvane engine:        {cpu['engine']:.2f} s  {cpu['engine'] / cpu['decode']:.3f} x "
          f"decode (goal <= 1.03), {cpu['engine'] / cpu['mpv']:.2f} x mpv")
    print(f"  mpv:                   {cpu['mpv']:.2f} s  {cpu['mpv'] / cpu['decode']:.3f} x decode")
    first = median_of_alternating({"engine": engine_first_picture, "mpv": mpv_first_picture}, clip)
    print(f"first picture from process start, medians of {RUNS} alternating runs:")
    print(f"  lorvane: {first['engine'] * 1000:.0f} ms, mpv: {first['mpv'] * 1000:.0f} ms, "
          f"ratio {first['engine'] / first['mpv']:.2f} (goal <= 0.7)")


if __name__ == "__main__":
    # Alone, on the clip an earlier run of video_playback.py made.
    report_engine_against_peers(os.path.join(build_folder(), "bench", "movie_1080p_30s.mkv"))

#!/usr/bin/env python3
"""Start-up cost of the commands that show no window (`probe`, `analyze`, `help`): CPU time
(user + system) and peak resident memory of the whole process, medians of 5 runs; and the wall
time until the application's first window is drawn (offscreen Qt platform, `--screenshot`),
median of 5. `ffprobe` of the same file runs alongside as the field's reference.

Usage: python3 bench/startup.py [BUILD_DIR] [OTHER_LORVANE...]
Each OTHER_LORVANE (say, the program of an older build, copied aside) is measured in the same
rounds, alternating with BUILD_DIR's.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_common import lorvane, media

RUNS = 5

clip = media("small_2s.m4a", [
    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:a", "aac"])
programs = [lorvane()] + sys.argv[2:]


def run_once(command, env=None):
    """(CPU seconds, peak RSS in MiB) of one run to its end."""
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=env)
    _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"failed: {' '.join(command)}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def window_seconds(program):
    """Wall time from start until the first window is saved as a picture."""
    home = tempfile.mkdtemp(prefix="lorvane-startup-")
    picture = os.path.join(home, "window.png")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=home,
               XDG_RUNTIME_DIR=home)
    start = time.monotonic()
    process = subprocess.Popen([program, "--home", home, "--screenshot", picture],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    try:
        # A benchmark, not a test: looking every millisecond costs the program nothing.
        while not os.path.exists(picture) or os.path.getsize(picture) == 0:
            if process.poll() is not None or time.monotonic() - start > 60:
                raise SystemExit(f"{program}: no window")
            time.sleep(0.001)
        return time.monotonic() - start
    finally:
        process.terminate()
        process.wait()
        shutil.rmtree(home, ignore_errors=True)


work = [("probe", lambda p: [p, "probe", clip]),
        ("analyze", lambda p: [p, "analyze", clip]),
        ("help", lambda p: [p, "help"])]
results = {}
for _ in range(RUNS):
    for name, command in work:
        for program in programs:
            results.setdefault((name, program), []).append(run_once(command(program)))
        results.setdefault((name, "ffprobe"), [])
    results.setdefault(("probe", "ffprobe"), []).append(
        run_once(["ffprobe", "-v", "quiet", "-show_streams", clip]))
    # A child's peak resident memory starts at this interpreter's, copied by the fork before
    # the exec: /bin/true shows that floor, under which no program here can measure.
    results.setdefault(("floor", "/bin/true"), []).append(run_once(["/bin/true"]))
    for program in programs:
        results.setdefault(("window", program), []).append((window_seconds(program), 0))

print(f"{'work':8} {'program':40} {'CPU s':>7} {'max RSS MiB':>12}")
for (name, program), runs in results.items():
    if not runs:
        continue
    cpu = statistics.median(r[0] for r in runs)
    rss = statistics.median(r[1] for r in runs)
    if name == "window":
        print(f"{name:8} {program:40} {'':>7} {'':>12}  first window after {cpu:.3f} s")
    else:
        print(f"{name:8} {program:40} {cpu:7.3f} {rss:12.1f}")

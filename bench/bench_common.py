"""What the benchmarks share: where the build and the media are, and how CPU time is taken."""
import os
import re
import resource
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def build_folder():
    return sys.argv[1] if len(sys.argv) > 1 else "build"


def lorvane():
    return os.path.join(build_folder(), "app", "lorvane")


def media(name, ffmpeg_arguments):
    """A clip in BUILD/bench, made with FFmpeg's command line the first time."""
    folder = os.path.join(build_folder(), "bench")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", *ffmpeg_arguments, path],
                       check=True)
    return path


def cpu_seconds(command):
    """User plus system CPU time of running `command` to its end."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def ffmpeg_decode_seconds(clip):
    return cpu_seconds(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", clip, "-f", "null", "-"])


def transfer_work(prefix, size):
    """A fresh folder in BUILD/bench holding `big.bin` of `size` random bytes; (folder, file)."""
    os.makedirs(os.path.join(build_folder(), "bench"), exist_ok=True)
    work = os.path.abspath(tempfile.mkdtemp(prefix=prefix,
                                            dir=os.path.join(build_folder(), "bench")))
    source = os.path.join(work, "big.bin")
    with open(source, "wb") as out:
        block = os.urandom(1 << 20)
        for _ in range(size >> 20):
            out.write(block)
    return work, source


def stop_servers(servers, work):
    """Ends the servers a transfer benchmark started and removes its folder."""
    for server in servers:
        server.terminate()
        server.wait(timeout=30)
    shutil.rmtree(work)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))


def memory_growth_during(pid, action):
    """Runs action() while sampling the process's resident memory every 20 ms; returns the
    action's result and the peak growth over the start, in KiB."""
    baseline = rss_kib(pid)
    peak = [baseline]
    done = threading.Event()

    def sample():
        while not done.is_set():
            peak[0] = max(peak[0], rss_kib(pid))
            done.wait(0.02)

    sampler = threading.Thread(target=sample)
    sampler.start()
    try:
        result = action()
    finally:
        done.set()
        sampler.join()
    return result, peak[0] - baseline


def wait_listening(port, process=None):
    """Until something accepts on 127.0.0.1:port (or the process ended)."""
    for _ in range(3000):
        if process is not None and process.poll() is not None:
            raise RuntimeError(f"the server ended with status {process.returncode}")
        with socket.socket() as probe:
            if probe.connect_ex(("127.0.0.1", port)) == 0:
                return
        time.sleep(0.01)
    raise RuntimeError(f"nothing listens on {port}")


def timed_curl(*arguments):
    """Seconds curl takes to move the data its arguments describe (its output discarded), from
    the moment the transfer could begin: connecting and the FTP commands before it are left
    out. curl 7.88 sometimes waits for its 200 ms timer before it opens a passive FTP data
    connection when the server's EPSV reply came very fast, which says nothing about the server."""
    done = subprocess.run(["curl", "-s", "-S", "-f", "-o", "/dev/null",
                           "-w", "%{time_pretransfer} %{time_total}", *arguments],
                          check=True, capture_output=True, text=True)
    pretransfer, total = (float(value) for value in done.stdout.split())
    return total - pretransfer


def alternating_medians(runs, contenders):
    """Runs every contender `runs` times, taking turns (the first one goes first in even runs,
    last in odd ones); returns each one's median time by name. `contenders` maps a name to a
    function that does one run and returns its seconds."""
    times = {name: [] for name in contenders}
    names = list(contenders)
    for run in range(runs):
        for name in names if run % 2 == 0 else reversed(names):
            times[name].append(contenders[name]())
    return {name: statistics.median(values) for name, values in times.items()}


def throughput_line(work, size, ours, peer_name, peer, goal):
    """One printed row: MiB/s of both and our throughput as a share of the peer's."""
    mib = size / (1 << 20)
    return (f"{work}: lorvane {mib / ours:.0f} MiB/s, {peer_name} {mib / peer:.0f} MiB/s, "
            f"ratio {peer / ours:.2f}  (goal at least {goal})")

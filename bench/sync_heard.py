#!/usr/bin/env python3
"""Sync as heard, measured from outside the player: a 20-second clip with a white picture at
every whole second and a 30 ms beep at every whole second of the sound is played with
`lorvane play --audio-out=device --video-out=null --sync-log=...` on SDL's `disk` audio driver.
That driver writes the sound it was given to a file at the pace it pulls it; here the file is a
FIFO, and a reader thread blocked on it timestamps every write on the monotonic clock as it
arrives. A beep is heard at the time of the write holding its first sample, plus that sample's
place in the write; a white picture is seen at its row's steady-clock time in the sync log (the
same monotonic clock).

For every whole second k after the start-up: the measured offset is when the white picture was
presented less when beep k was heard (positive: the picture came late); the engine's own estimate
is the sound it believed heard at that present (the log's audio column) less the picture's time.
Goals: the median measured offset within 1 ms, and the engine's estimate within 0.2 ms of it.

Usage: python3 bench/sync_heard.py [BUILD_DIR]   (default: build)
"""
import array
import os
import statistics
import subprocess
import tempfile
import threading
import time

from bench_common import build_folder, lorvane, media

RUNS = 3
RATE = 48000
CHANNELS = 2  # what the clip holds, and so what the sound output opens the device with
SECONDS = 20
SKIPPED = 2  # beeps of the start-up, while the output starts and the first picture waits

clip = media("sync_flashes.mkv", [
    "-f", "lavfi", "-i",
    f"testsrc2=size=640x360:rate=25:duration={SECONDS},"
    "drawbox=color=white:t=fill:enable='eq(mod(n\\,25)\\,0)'",
    "-f", "lavfi", "-i",
    f"aevalsrc='0.5*sin(2*PI*1000*t)*lt(mod(t\\,1)\\,0.03)':s={RATE}:d={SECONDS}",
    # Uncompressed sound: no encoder delay moves the beeps off the whole seconds.
    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "25",
    "-c:a", "pcm_s16le", "-ac", str(CHANNELS)])


class WriteLog:
    """Reads the FIFO until the writer closes it; each read is stamped when it returns."""

    def __init__(self, path):
        self.path = path
        self.writes = []  # (monotonic ns, first frame of the read)
        self.data = bytearray()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        fd = os.open(self.path, os.O_RDONLY)
        try:
            while True:
                chunk = os.read(fd, 1 << 20)
                stamp = time.monotonic_ns()
                if not chunk:
                    return
                self.writes.append((stamp, len(self.data) // (4 * CHANNELS)))
                self.data += chunk
        finally:
            os.close(fd)

    def finish(self):
        # A player that never opened the device leaves the reader waiting in open.
        if self.thread.is_alive() and not self.writes:
            try:
                os.close(os.open(self.path, os.O_WRONLY | os.O_NONBLOCK))
            except OSError:
                pass
        self.thread.join()

    def heard(self, frame):
        """Monotonic ns at which `frame` was heard: its write's time plus its place in it."""
        stamp, first = max((w for w in self.writes if w[1] <= frame), key=lambda w: w[1])
        return stamp + (frame - first) * 1_000_000_000 // RATE


def beep_onsets(data):
    """Frames where a beep starts: the zero crossing before the first sound after silence."""
    samples = array.array("f", bytes(data))[::CHANNELS]
    onsets = []
    quiet = RATE  # frames of silence so far
    for index, value in enumerate(samples):
        if abs(value) > 1e-3:
            if quiet >= RATE // 10:
                onsets.append(index - 1)
            quiet = 0
        else:
            quiet += 1
    return onsets


def measure(folder):
    fifo = os.path.join(folder, "sound.fifo")
    log = os.path.join(folder, "sync.csv")
    if os.path.exists(fifo):
        os.unlink(fifo)
    os.mkfifo(fifo)
    writes = WriteLog(fifo)
    environment = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=fifo)
    try:
        subprocess.run([lorvane(), "play", clip, "--backend=engine", "--video-out=null",
                        "--audio-out=device", "--sync-log=" + log],
                       check=True, stdout=subprocess.DEVNULL, env=environment)
    finally:
        writes.finish()
    onsets = beep_onsets(writes.data)
    if len(onsets) != SECONDS or any(b - a != RATE for a, b in zip(onsets, onsets[1:])):
        raise RuntimeError(f"expected {SECONDS} beeps a second apart, found {onsets}")
    rows = {}
    for line in open(log):
        steady, picture, audio = (int(v) for v in line.split(","))
        rows.setdefault(picture, (steady, audio))
    measured, estimated = [], []
    for second in range(SKIPPED, SECONDS):
        picture = second * 1_000_000_000
        steady, audio = rows[picture]
        measured.append((steady - writes.heard(onsets[second])) / 1e6)
        estimated.append((audio - picture) / 1e6)
    return measured, estimated


def main():
    folder = tempfile.mkdtemp(prefix="sync-heard-", dir=os.path.join(build_folder(), "bench"))
    for run in range(RUNS):
        measured, estimated = measure(folder)
        gaps = [e - m for m, e in zip(measured, estimated)]
        print(f"run {run + 1}: measured offset median {statistics.median(measured):+.2f} ms "
              f"(min {min(measured):+.2f}, max {max(measured):+.2f}); engine's estimate median "
              f"{statistics.median(estimated):+.2f} ms; estimate less measured median "
              f"{statistics.median(gaps):+.3f} ms (max {max(gaps, key=abs):+.3f})")
    print("goals: measured median within 1 ms, estimate within 0.2 ms of it")


if __name__ == "__main__":
    main()

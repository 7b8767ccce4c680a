#!/usr/bin/env python3
"""Folder listings over loopback: `lorvane serve --home` (the application's own setup, with its
library database and the locked folders in it) against `lorvane serve --documents` (no
database), both serving the same folders side by side. Big folders (5,000 and 20,000 files,
one locked folder among ten folders) are listed with curl, taking turns, medians of five; then
128 clients list a folder of 40 files at once, and the slowest of them is taken.

Usage: python3 bench/http_listing.py [BUILD_DIR]
"""
import os
import re
import shutil
import sqlite3
import subprocess
import tempfile
import threading
import time
import http.client

from bench_common import alternating_medians, build_folder, lorvane, timed_curl

RUNS = int(os.environ.get("RUNS", "5"))
CLIENTS = 128


def fill(documents):
    for count in (5000, 20000):
        folder = os.path.join(documents, f"files{count}")
        os.makedirs(folder)
        for i in range(count):
            open(os.path.join(folder, f"clip {i}.mp4"), "w").close()
        for i in range(10):
            os.makedirs(os.path.join(folder, f"folder {i}"))
    small = os.path.join(documents, "small")
    os.makedirs(small)
    for i in range(40):
        open(os.path.join(small, f"song {i}.mp3"), "w").close()


def start(*arguments):
    server = subprocess.Popen([lorvane(), "serve", "--http=0", *arguments],
                              stdout=subprocess.PIPE, text=True)
    port = re.search(r":(\d+)", server.stdout.readline()).group(1)
    return server, f"http://127.0.0.1:{port}"


def lock(home, folder):
    """Locks `folder` in the home's database as the application does, once the server made it."""
    database = os.path.join(home, "Library", "Database.sqlite")
    for _ in range(3000):
        try:
            with sqlite3.connect(database, timeout=60) as connection:
                connection.execute("INSERT INTO PasswordFolder (path) VALUES (?)", (folder,))
            return
        except sqlite3.OperationalError:
            time.sleep(0.01)  # the server makes its tables on its own queue after it starts
    raise RuntimeError("the server made no database")


def slowest_of_parallel(base):
    times = []
    guard = threading.Lock()
    start_together = threading.Barrier(CLIENTS)

    host, port = base.removeprefix("http://").split(":")

    def client(number):
        # Each from an address of its own (any 127.x.y.z is this host), as phones and laptops
        # on a network are: one address has only its share of the server.
        connection = http.client.HTTPConnection(host, int(port), timeout=120,
                                                source_address=(f"127.0.3.{number + 1}", 0))
        start_together.wait()
        began = time.monotonic()
        connection.request("GET", "/getcontent?path=/small")
        answer = connection.getresponse()
        answer.read()
        connection.close()
        if answer.status != 200:
            raise RuntimeError(f"answered {answer.status}")
        with guard:
            times.append(time.monotonic() - began)

    threads = [threading.Thread(target=client, args=(n,)) for n in range(CLIENTS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return max(times)


os.makedirs(os.path.join(build_folder(), "bench"), exist_ok=True)
work = tempfile.mkdtemp(prefix="lorvane-listing-", dir=os.path.join(build_folder(), "bench"))
home = os.path.abspath(os.path.join(work, "home"))
documents = os.path.join(home, "Documents")
os.makedirs(documents)
fill(documents)
servers = []
try:
    with_home, home_base = start("--home", home)
    servers.append(with_home)
    lock(home, os.path.join(documents, "files5000", "folder 3"))
    lock(home, os.path.join(documents, "files20000", "folder 3"))
    without, plain_base = start("--documents=" + documents)
    servers.append(without)
    rows = []
    for count in (5000, 20000):
        target = f"/getcontent?path=/files{count}"
        medians = alternating_medians(RUNS, {
            "home": lambda: timed_curl(home_base + target),
            "documents": lambda: timed_curl(plain_base + target),
        })
        rows.append((f"{count} files", medians["home"], medians["documents"]))
    parallel = {"home": [], "documents": []}
    for run in range(RUNS):
        for name, base in (("home", home_base), ("documents", plain_base))[::1 if run % 2 == 0
                                                                           else -1]:
            parallel[name].append(slowest_of_parallel(base))
    rows.append((f"slowest of {CLIENTS} parallel listings of 40 files",
                 sorted(parallel["home"])[RUNS // 2], sorted(parallel["documents"])[RUNS // 2]))
finally:
    for server in servers:
        server.terminate()
        server.wait(timeout=30)
    shutil.rmtree(work)

print(f"medians of {RUNS} alternating runs")
for work_name, home_time, plain_time in rows:
    print(f"{work_name}: with a home {home_time * 1000:.0f} ms, with --documents "
          f"{plain_time * 1000:.0f} ms, ratio {home_time / plain_time:.2f}  (goal at most 1.2)")

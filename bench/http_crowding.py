#!/usr/bin/env python3
"""`lorvane serve` under crowds on loopback, as a normal client sees it:

1. 500 uploads from 50 addresses (127.0.5.1-50) whose bodies crawl (a byte every 30 s) while
   a normal curl fetches /index.html every 5 s for 90 s: how long each fetch takes (goal:
   every one served, in under 1 s).
2. 200 GETs at once from 200 addresses (127.0.4.1-200): how many are answered (200, or 503
   with Retry-After) and how many closed with nothing (goal: none).
3. 200 uploads of 1 MiB at once from 20 addresses: how many arrive, how many are refused with
   503 and how many are cut (goal: none cut).

Usage: python3 bench/http_crowding.py [BUILD_DIR]. Opens about 900 sockets: raise the limit of
open files first where it is low (`ulimit -n 4096`).
"""
import os
import re
import resource
import shutil
import socket
import subprocess
import tempfile
import threading
import time

from bench_common import build_folder, lorvane

SLOW_CLIENTS, SLOW_ADDRESSES, SLOW_SECONDS = 500, 50, 90
BOUNDARY = "bench-boundary-0123456789"


def start(documents):
    server = subprocess.Popen([lorvane(), "serve", "--http=0", "--documents=" + documents],
                              stdout=subprocess.PIPE, text=True)
    return server, int(re.search(r":(\d+)", server.stdout.readline()).group(1))


def upload_head(path, size):
    part = (f"--{BOUNDARY}\r\nContent-Disposition: form-data; name=\"file\"; "
            f"filename=\"f.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n")
    tail = f"\r\n--{BOUNDARY}--\r\n"
    head = (f"POST /createfile?path={path}&size={size} HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            f"Content-Type: multipart/form-data; boundary={BOUNDARY}\r\n"
            f"Content-Length: {len(part) + size + len(tail)}\r\n\r\n")
    return head.encode(), part.encode(), tail.encode()


def connect(port, source):
    client = socket.socket()
    client.bind((source, 0))
    client.settimeout(120)
    client.connect(("127.0.0.1", port))
    return client


def read_answer(client):
    """The status of the answer, or None when the connection closed with nothing."""
    received = b""
    try:
        while b"\r\n" not in received:
            block = client.recv(4096)
            if not block:
                break
            received += block
    except OSError:
        pass
    if not received.startswith(b"HTTP/1.1 "):
        return None
    status = int(received[9:12])
    if status == 503 and b"Retry-After" not in received:
        while b"\r\n\r\n" not in received:
            block = client.recv(4096)
            if not block:
                break
            received += block
        if b"Retry-After" not in received:
            return "503 without Retry-After"
    return status


def timed_fetch(port):
    began = time.monotonic()
    done = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}",
                           "--max-time", "60", f"http://127.0.0.1:{port}/index.html"],
                          capture_output=True, text=True)
    return done.stdout, time.monotonic() - began


def slow_bodies(port):
    clients = []
    for i in range(SLOW_CLIENTS):
        try:
            client = connect(port, f"127.0.5.{1 + i % SLOW_ADDRESSES}")
            head, part, _ = upload_head(f"/slow{i}.bin", 1 << 20)
            client.sendall(head + part + b"x")
            client.setblocking(False)
            clients.append(client)
        except OSError:
            pass
    fetches = []
    stop = threading.Event()
    started = time.monotonic()
    next_byte = started + 30
    while time.monotonic() - started < SLOW_SECONDS:
        fetches.append(timed_fetch(port))
        if time.monotonic() >= next_byte:
            for client in clients:
                try:
                    client.send(b"x")
                except OSError:
                    pass
            next_byte += 30
        stop.wait(5)
    for client in clients:
        client.close()
    return len(clients), fetches


def crowd(port, count, addresses, make_request):
    results = [None] * count
    ready = threading.Barrier(count)

    def one(i):
        try:
            client = connect(port, f"127.0.4.{1 + i % addresses}")
        except OSError as error:
            results[i] = "connect failed: " + str(error)
            return
        ready.wait()
        try:
            client.sendall(make_request(i))
        except OSError:
            pass  # the answer says why
        results[i] = read_answer(client)
        client.close()

    threads = [threading.Thread(target=one, args=(i,)) for i in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def upload_request(i):
    head, part, tail = upload_head(f"/crowd{i}.bin", 1 << 20)
    return head + part + os.urandom(1 << 20) + tail


soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 8192), hard))
os.makedirs(os.path.join(build_folder(), "bench"), exist_ok=True)
work = tempfile.mkdtemp(prefix="lorvane-crowd-", dir=os.path.join(build_folder(), "bench"))
server, port = start(work)
try:
    held, fetches = slow_bodies(port)
    gets = crowd(port, 200, 200,
                 lambda i: b"GET /getcontent?path=/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           b"Connection: close\r\n\r\n")
    uploads = crowd(port, 200, 20, upload_request)
    arrived = sum(1 for name in os.listdir(work) if name.startswith("crowd"))
finally:
    server.terminate()
    server.wait(timeout=30)
    shutil.rmtree(work)

times = [seconds for status, seconds in fetches if status == "200"]
print(f"{held} crawling uploads from {SLOW_ADDRESSES} addresses for {SLOW_SECONDS} s: "
      f"{len(times)} of {len(fetches)} fetches of /index.html served, slowest "
      f"{max(times) * 1000 if times else float('nan'):.0f} ms, median "
      f"{sorted(times)[len(times) // 2] * 1000 if times else float('nan'):.0f} ms "
      f"(goal: all, under 1000 ms); others: "
      f"{[status for status, _ in fetches if status != '200']}")
for name, results in (("200 GETs from 200 addresses", gets),
                      ("200 uploads of 1 MiB from 20 addresses", uploads)):
    counts = {}
    for result in results:
        counts[str(result)] = counts.get(str(result), 0) + 1
    print(f"{name}: " + ", ".join(f"{key}: {value}" for key, value in sorted(counts.items()))
          + " (None: closed with nothing; goal none)")
print(f"uploads that arrived whole: {arrived}")

#!/usr/bin/env python3
"""A 1 GiB upload and download over loopback with curl: `lorvane serve` against Debian's nginx
serving a folder (WebDAV PUT for the upload, a static GET for the download), as ratios of
throughput measured in one run, and the server's peak memory growth during the upload.

Needs Debian's nginx (apt-get install nginx-light). Usage:
python3 bench/http_transfer.py [BUILD_DIR]   (default: build)
"""
import getpass
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time

from bench_common import (build_folder, free_port, lorvane, memory_growth_during,
                          transfer_work)

SIZE = 1 << 30
work, source = transfer_work("lorvane-http-", SIZE)


def curl(*arguments):
    start = time.perf_counter()
    subprocess.run(["curl", "-s", "-f", "-o", "/dev/null", *arguments], check=True)
    return time.perf_counter() - start


# lorvane serve
documents = os.path.join(work, "lorvane")
os.makedirs(documents)
server = subprocess.Popen([lorvane(), "serve", "--http=0", "--documents=" + documents],
                          stdout=subprocess.PIPE, text=True)
port = re.search(r":(\d+)", server.stdout.readline()).group(1)
base = f"http://127.0.0.1:{port}"
# The upload, with our server's memory sampled meanwhile.
ours_up, growth_kib = memory_growth_during(
    server.pid,
    lambda: curl("-F", f"file=@{source}", f"{base}/createfile?path=/big.bin&size={SIZE}"))
ours_down = curl(f"{base}/getfile?path=/big.bin")
server.terminate()
server.wait()

# nginx
served = os.path.join(work, "nginx-root")
os.makedirs(served)
nginx_port = free_port()
config = os.path.join(work, "nginx.conf")
with open(config, "w") as out:
    out.write(f"""
daemon off; worker_processes 1; user {getpass.getuser()}; error_log {work}/nginx-error.log; pid {work}/nginx.pid;
events {{}}
http {{
  access_log off; client_body_temp_path {work}/nginx-body;
  server {{
    listen 127.0.0.1:{nginx_port}; root {served};
    client_max_body_size 0; dav_methods PUT; create_full_put_path on;
  }}
}}
""")
nginx = subprocess.Popen(["nginx", "-c", config, "-p", work])
for _ in range(500):  # until it listens
    with socket.socket() as probe:
        if probe.connect_ex(("127.0.0.1", nginx_port)) == 0:
            break
    time.sleep(0.01)
nginx_up = curl("-T", source, f"http://127.0.0.1:{nginx_port}/big.bin")
nginx_down = curl(f"http://127.0.0.1:{nginx_port}/big.bin")
nginx.terminate()
nginx.wait(timeout=30)
shutil.rmtree(work)

mib = SIZE / (1 << 20)
print(f"upload:   lorvane {mib / ours_up:.0f} MiB/s, nginx {mib / nginx_up:.0f} MiB/s, "
      f"ratio {nginx_up / ours_up:.2f}  (goal at least 0.8)")
print(f"download: lorvane {mib / ours_down:.0f} MiB/s, nginx {mib / nginx_down:.0f} MiB/s, "
      f"ratio {nginx_down / ours_down:.2f}  (goal at least 0.8)")
print(f"server memory growth during the upload: {growth_kib / 1024:.1f} MiB "
      f"(goal under 16 MiB)")

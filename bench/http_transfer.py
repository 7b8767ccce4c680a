#!/usr/bin/env python3
"""A 1 GiB upload and download over loopback with curl: `lorvane serve` against Debian's nginx
serving a folder (WebDAV PUT for the upload, a static GET for the download), once with Debian's
own transfer settings (sendfile and TCP_CORK) and once with nginx's built-in ones (no
sendfile: reads and writes). The servers run side by side; the runs take turns, and the
medians of five are compared. Our server's peak memory growth during an upload is taken in an
extra run that is not timed.

Needs Debian's nginx (apt-get install nginx-light); runs as any user, nginx on a private port
with a private configuration. Usage: python3 bench/http_transfer.py [BUILD_DIR]
"""
import getpass
import os
import re
import subprocess

from bench_common import (alternating_medians, free_port, lorvane, memory_growth_during,
                          stop_servers, throughput_line, timed_curl, transfer_work,
                          wait_listening)

# BENCH_TRANSFER_MIB makes a smaller file, to try the script out.
SIZE = int(os.environ.get("BENCH_TRANSFER_MIB", "1024")) << 20
RUNS = 5
work, source = transfer_work("lorvane-http-", SIZE)
servers = []


def start_lorvane():
    documents = os.path.join(work, "lorvane")
    os.makedirs(documents)
    server = subprocess.Popen([lorvane(), "serve", "--http=0", "--documents=" + documents],
                              stdout=subprocess.PIPE, text=True)
    servers.append(server)
    port = re.search(r":(\d+)", server.stdout.readline()).group(1)
    return server, f"http://127.0.0.1:{port}"


def start_nginx(name, transfer):
    """nginx in WORK/NAME with the `transfer` directives."""
    folder = os.path.join(work, name)
    served = os.path.join(folder, "root")
    os.makedirs(served)
    port = free_port()
    config = os.path.join(folder, "nginx.conf")
    temp = "".join(f"{kind}_temp_path {folder}/{kind}; "
                   for kind in ("client_body", "proxy", "fastcgi", "scgi", "uwsgi"))
    # The user directive counts only for root, which would otherwise serve as nobody.
    user = f"user {getpass.getuser()};" if os.geteuid() == 0 else ""
    with open(config, "w") as out:
        out.write(f"""
daemon off; worker_processes 1; {user} error_log {folder}/error.log; pid {folder}/nginx.pid;
events {{}}
http {{
  access_log off; {temp}
  {transfer}
  server {{
    listen 127.0.0.1:{port}; root {served};
    client_max_body_size 0; dav_methods PUT; create_full_put_path on;
  }}
}}
""")
    server = subprocess.Popen(["nginx", "-e", f"{folder}/error.log", "-c", config,
                               "-p", folder])
    servers.append(server)
    wait_listening(port, server)
    return f"http://127.0.0.1:{port}", served


try:
    ours, base = start_lorvane()
    nginx, _ = start_nginx("nginx", "sendfile on; tcp_nopush on;")
    plain, plain_root = start_nginx("nginx-plain", "sendfile off;")
    os.link(source, os.path.join(plain_root, "big.bin"))
    upload = alternating_medians(RUNS, {
        "lorvane": lambda: timed_curl("-F", f"file=@{source}",
                                      f"{base}/createfile?path=/big.bin&size={SIZE}"),
        "nginx": lambda: timed_curl("-T", source, f"{nginx}/big.bin"),
    })
    download = alternating_medians(RUNS, {
        "lorvane": lambda: timed_curl(f"{base}/getfile?path=/big.bin"),
        "nginx": lambda: timed_curl(f"{nginx}/big.bin"),
        "plain": lambda: timed_curl(f"{plain}/big.bin"),
    })
    _, growth_kib = memory_growth_during(
        ours.pid, lambda: timed_curl("-F", f"file=@{source}",
                                     f"{base}/createfile?path=/again.bin&size={SIZE}"))
finally:
    stop_servers(servers, work)

print(f"medians of {RUNS} alternating runs of {SIZE >> 20} MiB")
print(throughput_line("upload  ", SIZE, upload["lorvane"], "nginx", upload["nginx"], "0.8"))
print(throughput_line("download", SIZE, download["lorvane"], "nginx", download["nginx"], "1.0"))
print(throughput_line("download", SIZE, download["lorvane"], "nginx without sendfile",
                      download["plain"], "1.0"))
print(f"server memory growth during an upload: {growth_kib / 1024:.1f} MiB (goal under 16 MiB)")

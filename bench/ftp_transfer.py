#!/usr/bin/env python3
"""A 1 GiB upload (STOR) and download (RETR) over loopback with curl in passive mode:
`lorvane serve --ftp` against Debian's vsftpd (anonymous, on 127.0.0.1). Both servers run side
by side; the runs take turns, and the medians of five are compared. Our server's peak memory
growth during an upload is taken in an extra run that is not timed.

Needs Debian's vsftpd (apt-get install vsftpd). Runs as any user: vsftpd serves as the user who
started it, on a private port with a private configuration.
Usage: python3 bench/ftp_transfer.py [BUILD_DIR]   (default: build)
"""
import os
import re
import subprocess

from bench_common import (alternating_medians, free_port, lorvane, memory_growth_during,
                          stop_servers, throughput_line, timed_curl, transfer_work,
                          wait_listening)

# BENCH_TRANSFER_MIB makes a smaller file, to try the script out.
SIZE = int(os.environ.get("BENCH_TRANSFER_MIB", "1024")) << 20
RUNS = 5
work, source = transfer_work("lorvane-ftp-", SIZE)
servers = []


def start_lorvane():
    home = os.path.join(work, "lorvane")
    server = subprocess.Popen([lorvane(), "serve", "--ftp=0", "--home", home],
                              stdout=subprocess.PIPE, text=True)
    servers.append(server)
    port = int(re.search(r":(\d+)", server.stdout.readline()).group(1))
    return server, f"ftp://127.0.0.1:{port}"


def start_vsftpd():
    served = os.path.join(work, "vsftpd-root")
    os.makedirs(served)
    empty = os.path.join(work, "vsftpd-empty")
    os.makedirs(empty)
    port = free_port()
    config = os.path.join(work, "vsftpd.conf")
    with open(config, "w") as out:
        out.write(f"""listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port={port}
background=NO
run_as_launching_user=YES
anonymous_enable=YES
no_anon_password=YES
anon_root={served}
write_enable=YES
anon_upload_enable=YES
anon_other_write_enable=YES
anon_umask=022
local_enable=NO
secure_chroot_dir={empty}
seccomp_sandbox=NO
xferlog_enable=NO
pasv_enable=YES
""")
    os.chmod(config, 0o600)  # vsftpd reads only a configuration its user alone may change
    server = subprocess.Popen(["/usr/sbin/vsftpd", config])
    servers.append(server)
    wait_listening(port, server)
    return f"ftp://127.0.0.1:{port}"


try:
    ours, base = start_lorvane()
    vsftpd = start_vsftpd()
    upload = alternating_medians(RUNS, {
        "lorvane": lambda: timed_curl("-T", source, f"{base}/big.bin"),
        "vsftpd": lambda: timed_curl("-T", source, f"{vsftpd}/big.bin"),
    })
    download = alternating_medians(RUNS, {
        "lorvane": lambda: timed_curl(f"{base}/big.bin"),
        "vsftpd": lambda: timed_curl(f"{vsftpd}/big.bin"),
    })
    _, growth_kib = memory_growth_during(
        ours.pid, lambda: timed_curl("-T", source, f"{base}/again.bin"))
finally:
    stop_servers(servers, work)

print(f"medians of {RUNS} alternating runs of {SIZE >> 20} MiB")
print(throughput_line("upload (STOR)  ", SIZE, upload["lorvane"], "vsftpd", upload["vsftpd"],
                      "1.0"))
print(throughput_line("download (RETR)", SIZE, download["lorvane"], "vsftpd",
                      download["vsftpd"], "1.0"))
print(f"server memory growth during an upload: {growth_kib / 1024:.1f} MiB (goal under 16 MiB)")

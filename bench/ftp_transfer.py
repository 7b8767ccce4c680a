#!/usr/bin/env python3
"""A 1 GiB upload (STOR) and download (RETR) over loopback with curl in passive mode:
`lorvane serve --ftp` against Debian's vsftpd (anonymous, on 127.0.0.1, started and stopped
here), as ratios of throughput measured in one run, and our server's peak memory growth during
the upload.

Needs Debian's vsftpd (apt-get install vsftpd; it is not in scripts/install-deps because the
package would also run a system-wide anonymous FTP daemon) and root, which vsftpd needs to run.
Usage: python3 bench/ftp_transfer.py [BUILD_DIR]   (default: build)
"""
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
work, source = transfer_work("lorvane-ftp-", SIZE)


def wait_listening(port):
    for _ in range(1000):
        with socket.socket() as probe:
            if probe.connect_ex(("127.0.0.1", port)) == 0:
                return
        time.sleep(0.01)
    raise RuntimeError(f"nothing listens on {port}")


def curl(*arguments):
    start = time.perf_counter()
    subprocess.run(["curl", "-s", "-S", "-f", "-o", "/dev/null", *arguments], check=True)
    return time.perf_counter() - start


# lorvane serve --ftp
home = os.path.join(work, "lorvane")
server = subprocess.Popen([lorvane(), "serve", "--ftp=0", "--home", home],
                          stdout=subprocess.PIPE, text=True)
port = int(re.search(r":(\d+)", server.stdout.readline()).group(1))
base = f"ftp://127.0.0.1:{port}"
# The upload, with our server's memory sampled meanwhile.
ours_up, growth_kib = memory_growth_during(
    server.pid, lambda: curl("-T", source, f"{base}/big.bin"))
ours_down = curl(f"{base}/big.bin")
server.terminate()
server.wait(timeout=30)

# vsftpd: anonymous users write into a folder owned by the ftp user below a root-owned root.
served = os.path.join(work, "vsftpd-root")
os.makedirs(os.path.join(served, "upload"))
shutil.chown(os.path.join(served, "upload"), "ftp", "ftp")
os.chmod(served, 0o755)
empty = os.path.join(work, "vsftpd-empty")
os.makedirs(empty)
vsftpd_port = free_port()
config = os.path.join(work, "vsftpd.conf")
with open(config, "w") as out:
    out.write(f"""listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port={vsftpd_port}
background=NO
anonymous_enable=YES
no_anon_password=YES
anon_root={served}
write_enable=YES
anon_upload_enable=YES
anon_other_write_enable=YES
anon_umask=022
local_enable=NO
ftp_username=ftp
secure_chroot_dir={empty}
seccomp_sandbox=NO
xferlog_enable=NO
pasv_enable=YES
""")
os.chmod(config, 0o600)
vsftpd = subprocess.Popen(["/usr/sbin/vsftpd", config])
try:
    wait_listening(vsftpd_port)
    vsftpd_up = curl("-T", source, f"ftp://127.0.0.1:{vsftpd_port}/upload/big.bin")
    vsftpd_down = curl(f"ftp://127.0.0.1:{vsftpd_port}/upload/big.bin")
finally:
    vsftpd.terminate()
    vsftpd.wait(timeout=30)
    shutil.rmtree(work)

mib = SIZE / (1 << 20)
print(f"upload (STOR):   lorvane {mib / ours_up:.0f} MiB/s, vsftpd {mib / vsftpd_up:.0f} MiB/s, "
      f"ratio {vsftpd_up / ours_up:.2f}  (goal at least 0.8)")
print(f"download (RETR): lorvane {mib / ours_down:.0f} MiB/s, vsftpd {mib / vsftpd_down:.0f} MiB/s,"
      f" ratio {vsftpd_down / ours_down:.2f}  (goal at least 0.8)")
print(f"server memory growth during the upload: {growth_kib / 1024:.1f} MiB "
      f"(goal under 16 MiB)")

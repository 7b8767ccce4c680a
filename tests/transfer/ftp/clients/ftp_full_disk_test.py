#!/usr/bin/env python3
"""FTP uploads onto a full disk: `lorvane serve --ftp=0` serves a Documents folder on a small
tmpfs of its own (a private mount namespace, so nothing outside this test sees it), and ftplib
sends more than fits. The upload is answered 452 and what it wrote is gone; an append that
runs out of space leaves the file as it was.

Usage: python3 ftp_full_disk_test.py LORVANE SCRATCH_FOLDER
Exit status 77 (skipped) where a private mount cannot be made.
"""
import ftplib
import io
import os
import shutil
import signal
import subprocess
import sys
import unittest

LORVANE = os.path.abspath(sys.argv[1])
SCRATCH = os.path.abspath(sys.argv[2])
PATIENCE = 60  # seconds; generous for a loaded machine
DISK = 4 * 1024 * 1024  # the tmpfs's size


def inside_private_mount():
    if os.environ.get("LORVANE_FULL_DISK_INSIDE") == "1":
        return
    if os.geteuid() != 0 or not shutil.which("unshare"):
        print("skipped: a private tmpfs needs root and unshare")
        sys.exit(77)
    probe = subprocess.run(["unshare", "--mount", "--fork", "true"], capture_output=True)
    if probe.returncode != 0:
        print("skipped: cannot make a mount namespace here")
        sys.exit(77)
    os.environ["LORVANE_FULL_DISK_INSIDE"] = "1"
    os.execvp("unshare", ["unshare", "--mount", "--fork", sys.executable, *sys.argv])


def send_refused(ftp, command, data):
    """Sends `data` as ftplib's storbinary does; the server may close the data connection while
    it is still being sent. The final reply, which must be a failure."""
    data.seek(0)
    ftp.voidcmd("TYPE I")
    with ftp.transfercmd(command) as connection:
        try:
            while block := data.read(65536):
                connection.sendall(block)
        except OSError:
            pass  # the server stopped reading: its reply says why
    try:
        reply = ftp.voidresp()
    except ftplib.error_temp as failure:
        return str(failure)
    raise AssertionError("the upload was accepted: " + reply)


class FullDisk(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.documents = os.path.join(SCRATCH, "full-disk")
        os.makedirs(cls.documents, exist_ok=True)
        subprocess.run(["mount", "--make-rprivate", "/"], check=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % DISK, "tmpfs", cls.documents],
                       check=True)
        cls.server = subprocess.Popen(
            [LORVANE, "serve", "--ftp=0", "--documents=" + cls.documents],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = ""
        while "ftp://" not in line:
            line = cls.server.stdout.readline().decode()
            if not line:
                raise RuntimeError("no address: " + cls.server.stderr.read().decode())
        cls.port = int(line.rsplit(":", 1)[1])

    @classmethod
    def tearDownClass(cls):
        cls.server.send_signal(signal.SIGTERM)
        cls.server.wait(timeout=PATIENCE)
        subprocess.run(["umount", cls.documents], check=False)

    def client(self):
        ftp = ftplib.FTP(timeout=PATIENCE)
        ftp.connect("127.0.0.1", self.port)
        ftp.login("anonymous", "test@example.com")
        return ftp

    def test_uploads_that_do_not_fit(self):
        too_big = io.BytesIO(os.urandom(DISK + 1024 * 1024))
        cases = [
            # (command, name, what is there before, what stays)
            ("STOR", "new.bin", None, None),
            ("STOR", "replaced.bin", b"old content", None),
            ("APPE", "appended.bin", b"first half\n", b"first half\n"),
        ]
        for command, name, before, after in cases:
            with self.subTest(command=command, name=name):
                path = os.path.join(self.documents, name)
                if before is not None:
                    with open(path, "wb") as file:
                        file.write(before)
                ftp = self.client()
                self.assertTrue(send_refused(ftp, command + " " + name, too_big).startswith("452"))
                listed = ftp.nlst()
                if after is None:
                    self.assertNotIn(name, listed)
                    self.assertFalse(os.path.exists(path))
                else:
                    self.assertIn(name, listed)
                    with open(path, "rb") as file:
                        self.assertEqual(file.read(), after)
                # The space is free again: a small upload fits and arrives whole.
                ftp.storbinary("STOR small-" + name, io.BytesIO(b"x" * 1000))
                self.assertEqual(ftp.size("small-" + name), 1000)
                ftp.quit()


if __name__ == "__main__":
    inside_private_mount()
    unittest.main(argv=sys.argv[:1], verbosity=2)

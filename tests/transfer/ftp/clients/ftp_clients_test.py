#!/usr/bin/env python3
"""Real FTP clients against `lorvane serve --ftp=0 --events`: Python's ftplib, curl and lftp,
each with its own home folder. The event lines the server prints and the media database it
keeps are checked along with the files.

Usage: python3 ftp_clients_test.py LORVANE SCRATCH_FOLDER
"""
import ftplib
import io
import os
import random
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import threading
import unittest
import urllib.request

LORVANE = os.path.abspath(sys.argv[1])
SCRATCH = os.path.abspath(sys.argv[2])
PATIENCE = 60  # seconds; generous for a loaded machine


def random_bytes(size, seed):
    return random.Random(seed).randbytes(size)


class Server:
    """`lorvane serve` with the FTP server, its address and the event lines it prints."""

    def __init__(self, home, *extra):
        self.home = home
        self.documents = os.path.join(home, "Documents")
        self.process = subprocess.Popen(
            [LORVANE, "serve", "--ftp=0", "--events", "--home", home, *extra],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # "• http://ADDRESS:PORT" comes first when both servers run.
        address = ""
        self.http_port = None
        while "ftp://" not in address:
            address = self.process.stdout.readline().decode()
            if not address:
                self.process.wait(timeout=PATIENCE)
                raise RuntimeError("no address: " + self.process.stderr.read().decode())
            if "http://" in address:
                self.http_port = int(address.rsplit(":", 1)[1])
        self.port = int(address.rsplit(":", 1)[1])
        self.events = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            if line.startswith("• ".encode()):
                continue  # another address line (IPv6, .local), not an event
            with self.changed:
                self.events.append(line.decode("utf-8", "surrogateescape").rstrip("\n"))
                self.changed.notify_all()

    def wait_for_events(self, count):
        with self.changed:
            self.changed.wait_for(lambda: len(self.events) >= count, timeout=PATIENCE)
            return list(self.events)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        code = self.process.wait(timeout=PATIENCE)
        self.reader.join(timeout=PATIENCE)
        self.process.stdout.close()
        self.process.stderr.close()
        return code

    def path(self, *parts):
        return os.path.join(self.documents, *parts)


def fresh(name):
    folder = os.path.join(SCRATCH, name)
    shutil.rmtree(folder, ignore_errors=True)
    return folder


def records(home):
    with sqlite3.connect(os.path.join(home, "Library", "Database.sqlite")) as database:
        return sorted(row[0] for row in database.execute("SELECT filename FROM MediaFile"))


def refused(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=PATIENCE).close()
        return False
    except ConnectionRefusedError:
        return True


class FtpClientsTest(unittest.TestCase):
    def setUp(self):
        self.work = fresh(self.id().rsplit(".", 1)[1])
        os.makedirs(self.work)
        self.server = Server(os.path.join(self.work, "home"))

    def tearDown(self):
        if self.server.process.poll() is None:
            self.server.stop()

    def run_tool(self, *command, **options):
        result = subprocess.run(command, capture_output=True, timeout=300, **options)
        self.assertEqual(result.returncode, 0, (command, result.stderr.decode(errors="replace")))
        return result

    def test_ftplib_passive_active_restart_mlsd_and_utf8_names(self):
        folder, name = "Füße 日本", "Ünïcödé [1].bin"
        content, other = random_bytes(3 << 20, 1), random_bytes(1 << 20, 2)
        ftp = ftplib.FTP()
        ftp.connect("127.0.0.1", self.server.port, timeout=PATIENCE)
        ftp.login()
        self.assertIn("UTF8", ftp.sendcmd("FEAT"))
        ftp.mkd(folder)
        ftp.cwd(folder)
        self.assertEqual(ftp.pwd(), "/" + folder)
        ftp.storbinary("STOR " + name, io.BytesIO(content))
        ftp.set_pasv(False)
        ftp.storbinary("STOR active.bin", io.BytesIO(other))
        received = io.BytesIO()
        ftp.retrbinary("RETR active.bin", received.write)
        self.assertEqual(received.getvalue(), other)
        ftp.set_pasv(True)
        for offset in (0, 12345, len(content) // 2):
            received = io.BytesIO()
            ftp.retrbinary("RETR " + name, received.write, rest=offset)
            self.assertEqual(received.getvalue(), content[offset:])
        facts = dict(ftp.mlsd(facts=["type", "size", "modify"]))
        self.assertEqual(facts[name]["type"], "file")
        self.assertEqual(facts[name]["size"], str(len(content)))
        self.assertEqual(len(facts[name]["modify"]), 14)
        self.assertEqual(sorted(ftp.nlst()), sorted(["active.bin", name]))
        self.assertEqual(ftp.size(name), len(content))
        ftp.rename(name, "renamed ].bin")
        ftp.delete("active.bin")
        ftp.quit()

        with open(self.server.path(folder, "renamed ].bin"), "rb") as stored:
            self.assertEqual(stored.read(), content)
        inside = self.server.path(folder)
        self.assertEqual(self.server.wait_for_events(4), [
            "upload\t" + os.path.join(inside, name),
            "upload\t" + os.path.join(inside, "active.bin"),
            "move\t" + os.path.join(inside, name) + "\t" + os.path.join(inside, "renamed ].bin"),
            "delete\t" + os.path.join(inside, "active.bin"),
        ])
        self.assertEqual(self.server.stop(), 0)
        # Uploads made records, the move re-keyed one and the deletion removed the other.
        self.assertEqual(records(self.server.home), [os.path.join(inside, "renamed ].bin")])

    def test_curl_passive_active_and_resume(self):
        content = random_bytes(2 << 20, 3)
        source = os.path.join(self.work, "source.bin")
        with open(source, "wb") as out:
            out.write(content)
        base = f"ftp://127.0.0.1:{self.server.port}"
        self.run_tool("curl", "-sS", "--ftp-create-dirs", "-T", source, base + "/curl/up.bin")
        for mode in ([], ["--disable-epsv"], ["-P", "127.0.0.1"], ["-P", "127.0.0.1",
                                                                  "--disable-eprt"]):
            got = self.run_tool("curl", "-sS", *mode, base + "/curl/up.bin").stdout
            self.assertEqual(got, content, mode)
        self.run_tool("curl", "-sS", "-P", "127.0.0.1", "-T", source, base + "/curl/active.bin")
        # Download resume: the local file holds the first part.
        partial = os.path.join(self.work, "partial.bin")
        with open(partial, "wb") as out:
            out.write(content[:700001])
        self.run_tool("curl", "-sS", "-C", "-", "-o", partial, base + "/curl/up.bin")
        with open(partial, "rb") as got:
            self.assertEqual(got.read(), content)
        # Upload resume: the server holds the first part; curl asks its size and appends.
        with open(self.server.path("curl", "resumed.bin"), "wb") as out:
            out.write(content[:123457])
        self.run_tool("curl", "-sS", "-C", "-", "-T", source, base + "/curl/resumed.bin")
        for stored in ("up.bin", "active.bin", "resumed.bin"):
            with open(self.server.path("curl", stored), "rb") as got:
                self.assertEqual(got.read(), content, stored)
        self.assertEqual(self.server.wait_for_events(3), [
            "upload\t" + self.server.path("curl", "up.bin"),
            "upload\t" + self.server.path("curl", "active.bin"),
            "upload\t" + self.server.path("curl", "resumed.bin"),
        ])

    def test_lftp_mirrors_a_tree_up_and_down(self):
        tree = os.path.join(self.work, "tree")
        files = {
            "Müsik/Ålbum 1/01 – Intro.mp3": random_bytes(300000, 4),
            "Müsik/Ålbum 1/cover.jpg": random_bytes(5000, 5),
            "Müsik/.nomedia": b"",
            "Vidéos/日本語/深い/clip.bin": random_bytes(1 << 20, 6),
            ".dotfile": b"hidden\n",
            "plain.txt": b"plain\n",
        }
        for relative, content in files.items():
            path = os.path.join(tree, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(content)
        os.makedirs(os.path.join(tree, "Empty"))
        down = os.path.join(self.work, "down")
        environment = dict(os.environ, HOME=self.work, LC_ALL="C.UTF-8")
        settings = ("set net:max-retries 1; set net:timeout 30; set net:reconnect-interval-base 1;"
                    " set xfer:clobber on; ")
        address = f"open -u anonymous,guest ftp://127.0.0.1:{self.server.port}; "
        self.run_tool("lftp", "-c", settings + address + f"mirror -R '{tree}' /",
                      env=environment)
        self.run_tool("diff", "-r", tree, self.server.documents)
        self.run_tool("lftp", "-c", settings + address + f"mirror / '{down}'", env=environment)
        self.run_tool("diff", "-r", tree, down)
        uploads = sorted(event for event in self.server.wait_for_events(len(files))
                         if event.startswith("upload\t"))
        self.assertEqual(uploads, sorted("upload\t" + self.server.path(relative)
                                         for relative in files))

    def test_mget_with_wildcards_takes_the_matching_files(self):
        for name, content in (("a.mp3", b"a"), ("b.mp3", b"b"), ("c.txt", b"c"),
                              ("Music/d.mp3", b"d")):
            os.makedirs(os.path.dirname(self.server.path(name)), exist_ok=True)
            with open(self.server.path(name), "wb") as out:
                out.write(content)
        down = os.path.join(self.work, "down")
        os.makedirs(down)
        environment = dict(os.environ, HOME=self.work, LC_ALL="C.UTF-8")
        self.run_tool("lftp", "-c", "set net:max-retries 1; set net:timeout 30; "
                      f"open -u anonymous,guest ftp://127.0.0.1:{self.server.port}; "
                      f"lcd '{down}'; mget *.mp3 Music/*.mp3", env=environment)
        self.assertEqual(sorted(os.listdir(down)), ["a.mp3", "b.mp3", "d.mp3"])
        ftp = ftplib.FTP()
        ftp.connect("127.0.0.1", self.server.port, timeout=PATIENCE)
        ftp.login()
        self.assertEqual(ftp.nlst("*.mp3"), ["a.mp3", "b.mp3"])
        self.assertEqual(ftp.nlst("Music/*.mp3"), ["Music/d.mp3"])
        ftp.quit()

    def test_ascii_type_and_restarts_past_the_end(self):
        with open(self.server.path("lines.txt"), "wb") as out:
            out.write(b"one\ntwo\n")
        ftp = ftplib.FTP()
        ftp.connect("127.0.0.1", self.server.port, timeout=PATIENCE)
        ftp.login()
        ftp.voidcmd("TYPE A")
        with ftp.transfercmd("RETR lines.txt") as data:
            raw = b"".join(iter(lambda: data.recv(65536), b""))
        ftp.voidresp()
        self.assertEqual(raw, b"one\r\ntwo\r\n")
        ftp.storlines("STOR sent.txt", io.BytesIO(b"three\nfour\n"))
        with open(self.server.path("sent.txt"), "rb") as stored:
            self.assertEqual(stored.read(), b"three\nfour\n")
        lines = []
        ftp.retrlines("RETR sent.txt", lines.append)
        self.assertEqual(lines, ["three", "four"])
        with self.assertRaises(ftplib.error_perm) as refusal:
            ftp.storbinary("STOR lines.txt", io.BytesIO(b"x"), rest=1 << 40)
        self.assertTrue(str(refusal.exception).startswith("554"), refusal.exception)
        self.assertEqual(os.path.getsize(self.server.path("lines.txt")), 8)
        ftp.quit()

    def test_names_that_are_not_utf8_are_shown_as_the_http_listing_shows_them(self):
        with open(os.path.join(os.fsencode(self.server.documents), b"caf\xe9.txt"), "wb") as out:
            out.write(b"latin")
        ftp = ftplib.FTP(encoding="utf-8")
        ftp.connect("127.0.0.1", self.server.port, timeout=PATIENCE)
        ftp.login()
        self.assertEqual(ftp.nlst(), ["café.txt"])
        received = io.BytesIO()
        ftp.retrbinary("RETR café.txt", received.write)
        self.assertEqual(received.getvalue(), b"latin")
        ftp.quit()

    def test_ipv6_passive_and_active(self):
        try:
            socket.create_connection(("::1", self.server.port), timeout=PATIENCE).close()
        except OSError as error:
            self.skipTest(f"no IPv6 loopback here: {error}")
        content = random_bytes(1 << 20, 7)
        ftp = ftplib.FTP()
        ftp.connect("::1", self.server.port, timeout=PATIENCE)
        ftp.login()
        ftp.storbinary("STOR six.bin", io.BytesIO(content))  # EPSV, as ftplib does on IPv6
        ftp.set_pasv(False)
        received = io.BytesIO()
        ftp.retrbinary("RETR six.bin", received.write)  # EPRT |2|::1|...|
        self.assertEqual(received.getvalue(), content)
        ftp.quit()
        got = self.run_tool("curl", "-sS", "-g", f"ftp://[::1]:{self.server.port}/six.bin").stdout
        self.assertEqual(got, content)

    def test_silent_connections_lock_nobody_out(self):
        silent = []
        try:
            # Sixteen from sixteen addresses and eight more from 127.0.0.1, its whole share.
            for i in range(16):
                silent.append(socket.create_connection(
                    ("127.0.0.1", self.server.port), timeout=PATIENCE,
                    source_address=(f"127.0.1.{i + 1}", 0)))
            for _ in range(8):
                silent.append(socket.create_connection(("127.0.0.1", self.server.port),
                                                       timeout=PATIENCE))
            for connection in silent:
                self.assertTrue(connection.recv(4096).startswith(b"220"))
            with self.assertRaises(ftplib.error_temp) as refusal:
                ftplib.FTP().connect("127.0.0.1", self.server.port, timeout=PATIENCE)
            self.assertIn("from your address", str(refusal.exception))
            ftp = ftplib.FTP()
            ftp.connect("127.0.0.1", self.server.port, timeout=PATIENCE,
                        source_address=("127.0.2.1", 0))
            ftp.login()
            self.assertEqual(ftp.nlst(), [])
            ftp.quit()
        finally:
            for connection in silent:
                connection.close()


class HttpEventsTest(unittest.TestCase):
    def test_http_changes_are_reported_with_single_slashes(self):
        server = Server(fresh("http-events"), "--http=0")
        base = f"http://127.0.0.1:{server.http_port}"
        for target in ("/createdir?path=/Films", "/rename?path=/Films&newpath=/Movies",
                       "/delete?path=/Movies"):
            with urllib.request.urlopen(base + target, timeout=PATIENCE) as reply:
                self.assertIn(b'"result":true', reply.read())
        self.assertEqual(server.wait_for_events(3), [
            "upload\t" + server.path("Films"),
            "move\t" + server.path("Films") + "\t" + server.path("Movies"),
            "delete\t" + server.path("Movies"),
        ])
        self.assertEqual(server.stop(), 0)


class HttpHostileClientsTest(unittest.TestCase):
    def test_other_hosts_and_requests_without_a_length(self):
        server = Server(fresh("http-hostile"), "--http=0")
        base = f"http://127.0.0.1:{server.http_port}"
        evil = f"evil.example:{server.http_port}"

        def curl(*arguments):
            result = subprocess.run(["curl", "-sS", "--max-time", "30", "-o", "/dev/null",
                                     "-w", "%{http_code}", *arguments],
                                    capture_output=True, timeout=PATIENCE)
            return result.stdout.decode()

        # A page under a name re-pointed at this machine changes nothing.
        self.assertEqual(curl("-H", "Host: " + evil, "-H", "Origin: http://" + evil,
                              base + "/createdir?path=/pwned"), "421")
        self.assertEqual(curl("-H", "Host: " + evil, base + "/index.html"), "421")
        self.assertFalse(os.path.exists(server.path("pwned")))
        # Requests that cannot say where their bodies end are answered at once.
        self.assertEqual(curl("-X", "OPTIONS", base + "/createdir?path=/x"), "204")
        self.assertEqual(curl("-X", "POST", base + "/createdir?path=/x"), "411")
        self.assertEqual(curl("-X", "PUT", base + "/createdir?path=/x"), "411")
        self.assertEqual(curl(base + "/index.html?v=2"), "200")
        self.assertEqual(server.stop(), 0)


class ServeLifecycleTest(unittest.TestCase):
    def test_a_taken_port_gives_one_line_and_status_1(self):
        home = fresh("taken")
        with socket.socket() as taken:
            taken.bind(("0.0.0.0", 0))
            taken.listen()
            port = taken.getsockname()[1]
            result = subprocess.run([LORVANE, "serve", f"--ftp={port}",
                                     "--home", home], capture_output=True, timeout=PATIENCE)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(result.stderr.decode().splitlines()), 1, result.stderr)
        self.assertIn(f"FTP server: Cannot listen on port {port}: Address already in use",
                      result.stderr.decode())
        self.assertEqual(result.stdout, b"")

    def test_sigterm_closes_both_servers_and_exits_0(self):
        home = fresh("sigterm")
        server = Server(home, "--http=0")
        ftp = ftplib.FTP()
        ftp.connect("127.0.0.1", server.port, timeout=PATIENCE)
        ftp.login()
        self.assertEqual(server.stop(), 0)
        self.assertTrue(refused(server.port))
        with self.assertRaises((EOFError, ConnectionError, ftplib.Error)):
            ftp.voidcmd("NOOP")
        ftp.close()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])

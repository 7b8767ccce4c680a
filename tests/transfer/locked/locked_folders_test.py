#!/usr/bin/env python3
"""Locked folders and path tricks against both servers of `lorvane serve --http=0 --ftp=0`,
with real clients (curl, Python's ftplib, lftp) and a real library database in the home.

A locked folder is private: no listing shows it, and every command that names it or anything
in it, directly, through "..", through a link or by moving into it, is answered as for a missing
item. A folder holding a locked folder cannot be deleted or moved. Nothing private leaves the
server, and the tree is untouched at the end.

Usage: python3 locked_folders_test.py LORVANE SCRATCH_FOLDER
"""
import ftplib
import io
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import threading
import time
import unittest
import urllib.parse

LORVANE = os.path.abspath(sys.argv[1])
SCRATCH = os.path.abspath(sys.argv[2])
PATIENCE = 60  # seconds; generous for a loaded machine
SECRET = b"TOPSECRET"

# The tree served: Vault and Open/Inner and EmptyLocked are locked.
TREE = {
    "Vault/secret.txt": SECRET + b"-1",
    "Vault/Sub/deep.txt": SECRET + b"-2",
    "Open/Inner/hidden.txt": SECRET + b"-3",
    "Open/visible.txt": b"open file",
    "public.txt": b"public file",
}
LOCKED = ["Vault", "Open/Inner", "EmptyLocked"]
LINKS = {"ToVault": "Vault", "ToSecret": "Vault/secret.txt", "Open/Up": "../Vault"}
PRIVATE_NAMES = ["Vault", "Inner", "EmptyLocked", "ToVault", "ToSecret", "Up", ".lorvane-staging"]


def snapshot(root):
    """Every path below `root` with its content (files), "dir" or the link's target."""
    found = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            key = os.path.relpath(path, root)
            if os.path.islink(path):
                found[key] = "-> " + os.readlink(path)
                if name in folders:
                    folders.remove(name)
            elif os.path.isdir(path):
                found[key] = "dir"
            else:
                with open(path, "rb") as content:
                    found[key] = content.read()
    return found


class Server:
    def __init__(self, home):
        self.process = subprocess.Popen(
            [LORVANE, "serve", "--http=0", "--ftp=0", "--home", home],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.http = self.ftp = None
        while self.ftp is None:
            line = self.process.stdout.readline().decode()
            if not line:
                self.process.wait(timeout=PATIENCE)
                raise RuntimeError("no address: " + self.process.stderr.read().decode())
            port = int(line.strip().rsplit(":", 1)[1]) if ":" in line else None
            if "http://" in line:
                self.http = port
            elif "ftp://" in line:
                self.ftp = port

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=PATIENCE)
        self.process.stdout.close()
        self.process.stderr.close()


def lock(home, documents, folders):
    """Adds the locks to the server's database once the server has made it."""
    path = os.path.join(home, "Library", "Database.sqlite")
    deadline = time.monotonic() + PATIENCE
    while True:
        try:
            with sqlite3.connect(path, timeout=PATIENCE) as database:
                for folder in folders:
                    database.execute("INSERT INTO PasswordFolder (path) VALUES (?)",
                                     (os.path.join(documents, folder),))
            return
        except sqlite3.OperationalError:
            # The server makes its tables on its own queue, right after it starts.
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


class LockedFoldersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = os.path.join(SCRATCH, "locked")
        shutil.rmtree(cls.work, ignore_errors=True)
        cls.home = os.path.join(cls.work, "home")
        cls.documents = os.path.join(cls.home, "Documents")
        for relative, content in TREE.items():
            os.makedirs(os.path.dirname(os.path.join(cls.documents, relative)), exist_ok=True)
            with open(os.path.join(cls.documents, relative), "wb") as out:
                out.write(content)
        os.makedirs(os.path.join(cls.documents, "EmptyLocked"))
        for link, target in LINKS.items():
            os.symlink(target, os.path.join(cls.documents, link))
        cls.before = snapshot(cls.documents)
        cls.server = Server(cls.home)
        lock(cls.home, cls.documents, LOCKED)
        cls.leaks = []

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def leaked(self, what, data):
        if SECRET in data:
            self.leaks.append(what)

    def tree_untouched(self):
        after = snapshot(self.documents)
        after.pop(".lorvane-staging", None)
        self.assertEqual(after, self.before)

    # HTTP, with curl

    def curl_http(self, method, target, upload=None):
        command = ["curl", "-sS", "-g", "--path-as-is", "-X", method]
        if upload is not None:
            command += ["-F", "file=@" + upload]
        command.append(f"http://127.0.0.1:{self.server.http}{target}")
        result = subprocess.run(command, capture_output=True, timeout=PATIENCE)
        self.leaked(("http", method, target), result.stdout)
        return result.stdout.decode(errors="replace")

    def test_http_lists_no_private_folder(self):
        for folder in ["/", "/Open"]:
            listing = self.curl_http("GET", "/getcontent?path=" + folder)
            self.assertIn('"result":true', listing.replace(" ", ""), folder)
            for name in PRIVATE_NAMES:
                self.assertNotIn(f'"{name}"', listing, (folder, name))
        self.assertIn("public", self.curl_http("GET", "/getcontent?path=/"))

    def test_http_reaches_nothing_private(self):
        quote = urllib.parse.quote
        paths = ["/Vault", "/Vault/", "/Vault/secret.txt", "/Vault/Sub", "/Vault/Sub/deep.txt",
                 "/ToVault", "/ToVault/secret.txt", "/ToSecret", "/Open/Up", "/Open/Up/secret.txt",
                 "/Open/Inner", "/Open/Inner/hidden.txt", "/EmptyLocked", "//Vault/secret.txt",
                 "/./Vault/secret.txt", "/Open/./Inner/hidden.txt", "/Open/../Vault/secret.txt",
                 "/Open/%2e%2e/Vault/secret.txt", "/.lorvane-staging"]
        for path in paths:
            for route in ["getcontent", "getfile", "fileexists"]:
                answer = self.curl_http("GET", f"/{route}?path={quote(path, safe='/%')}")
                self.assertIn('"result":false', answer.replace(" ", ""), (route, path, answer))
            answer = self.curl_http("GET", "/delete?path=" + quote(path, safe="/%"))
            self.assertIn('"result":false', answer.replace(" ", ""), ("delete", path, answer))
        for path, new in [("/Vault", "/Stolen"), ("/Vault/secret.txt", "/stolen.txt"),
                          ("/ToSecret", "/stolen.txt"), ("/public.txt", "/Vault/public.txt"),
                          ("/public.txt", "/ToVault/public.txt"), ("/Open", "/Open2"),
                          ("/Open/Inner", "/Inner"), ("/EmptyLocked", "/Unlocked")]:
            answer = self.curl_http("GET", f"/rename?path={quote(path)}&newpath={quote(new)}")
            self.assertIn('"result":false', answer.replace(" ", ""), (path, new, answer))
        for path in ["/Vault/new", "/ToVault/new", "/Open/Inner/new", "/EmptyLocked/new",
                     "/Vault"]:
            answer = self.curl_http("GET", "/createdir?path=" + quote(path))
            self.assertIn('"result":false', answer.replace(" ", ""), (path, answer))
        upload = os.path.join(self.work, "upload.txt")
        with open(upload, "wb") as out:
            out.write(b"uploaded")
        for path in ["/Vault/up.txt", "/ToVault/up.txt", "/EmptyLocked/up.txt",
                     "/.lorvane-staging/up.txt"]:
            answer = self.curl_http("POST", f"/createfile?path={quote(path)}&size=8", upload)
            self.assertIn('"result":false', answer.replace(" ", ""), (path, answer))
        # Missing and locked are told apart by nothing.
        self.assertEqual(self.curl_http("GET", "/getfile?path=/Vault/secret.txt"),
                         self.curl_http("GET", "/getfile?path=/Nothing/secret.txt"))
        self.assertEqual(self.curl_http("GET", "/getcontent?path=/Vault"),
                         self.curl_http("GET", "/getcontent?path=/Nothing"))
        self.assertEqual(self.leaks, [])
        self.tree_untouched()

    # FTP, with ftplib, curl and lftp

    def ftp(self):
        client = ftplib.FTP()
        client.connect("127.0.0.1", self.server.ftp, timeout=PATIENCE)
        client.login()
        return client

    def test_ftp_lists_no_private_folder(self):
        client = self.ftp()
        for folder in ["/", "/Open"]:
            names = [os.path.basename(name) for name in client.nlst(folder)]
            lines = []
            client.retrlines("LIST -a " + folder, lines.append)
            for name in PRIVATE_NAMES:
                self.assertNotIn(name, names, folder)
                self.assertFalse(any(line.endswith(" " + name) or (" " + name + " -> ") in line
                                     for line in lines), (folder, name, lines))
        self.assertIn("public.txt", client.nlst("/"))
        client.quit()

    def test_ftplib_reaches_nothing_private(self):
        client = self.ftp()
        files = ["Vault/secret.txt", "/Vault/secret.txt", "ToSecret", "ToVault/secret.txt",
                 "Open/Up/secret.txt", "Open/../Vault/secret.txt", "/../../Vault/secret.txt",
                 "Open/Inner/hidden.txt", "Vault/Sub/deep.txt", "./Vault/secret.txt"]
        for name in files:
            data = io.BytesIO()
            with self.assertRaises(ftplib.error_perm, msg=name):
                client.retrbinary("RETR " + name, data.write)
            self.leaked(("RETR", name), data.getvalue())
            for command in ["SIZE", "MDTM", "MLST", "DELE", "RNFR"]:
                with self.assertRaises(ftplib.error_perm, msg=(command, name)):
                    self.leaked((command, name), client.sendcmd(f"{command} {name}").encode())
            with self.assertRaises(ftplib.error_perm, msg=name):
                client.sendcmd("SITE CHMOD 777 " + name)
        # The answers are those of a missing file.
        for command in ["RETR", "SIZE", "CWD", "DELE"]:
            answers = []
            for name in ["Vault/secret.txt", "Nothing/secret.txt"]:
                try:
                    client.sendcmd(f"{command} {name}")
                except ftplib.Error as error:
                    answers.append(str(error))
            self.assertEqual(answers[0], answers[1], command)
        for folder in ["Vault", "ToVault", "Open/Inner", "Open/Up", "EmptyLocked", "/Vault/Sub",
                       ".lorvane-staging"]:
            for command in ["CWD", "RMD", "MKD"]:
                with self.assertRaises(ftplib.error_perm, msg=(command, folder)):
                    client.sendcmd(f"{command} {folder}")
            for listing in ["NLST", "LIST", "MLSD"]:
                lines = []
                try:
                    client.retrlines(f"{listing} {folder}", lines.append)
                except ftplib.error_perm:
                    pass
                self.assertEqual(lines, [], (listing, folder))
            with self.assertRaises(ftplib.error_perm, msg=folder):
                self.leaked(("STAT", folder), client.sendcmd("STAT " + folder).encode())
        for target in ["Vault/up.txt", "ToVault/up.txt", "EmptyLocked/up.txt", "Open/Up/up.txt"]:
            for command in ["STOR", "APPE"]:
                with self.assertRaises(ftplib.error_perm, msg=(command, target)):
                    client.storbinary(f"{command} {target}", io.BytesIO(b"uploaded"))
        for source, target in [("public.txt", "Vault/public.txt"), ("public.txt", "ToVault/p.txt"),
                               ("Open", "Open2"), ("Open", "Elsewhere/Open")]:
            client.sendcmd("RNFR " + source)
            with self.assertRaises(ftplib.error_perm, msg=(source, target)):
                client.sendcmd("RNTO " + target)
        client.quit()
        self.assertEqual(self.leaks, [])
        self.tree_untouched()

    def test_curl_and_lftp_reach_nothing_private(self):
        base = f"ftp://127.0.0.1:{self.server.ftp}"
        for path in ["/Vault/secret.txt", "/ToSecret", "/ToVault/secret.txt", "/Open/Up/secret.txt",
                     "/Open/Inner/hidden.txt", "/Vault/", "/Open/../Vault/secret.txt"]:
            result = subprocess.run(["curl", "-sS", "--path-as-is", base + path],
                                    capture_output=True, timeout=PATIENCE)
            self.assertNotEqual(result.returncode, 0, path)
            self.leaked(("curl", path), result.stdout)
        listing = subprocess.run(["curl", "-sS", base + "/"], capture_output=True,
                                 timeout=PATIENCE).stdout.decode()
        self.assertIn("public.txt", listing)
        for name in PRIVATE_NAMES:
            self.assertNotIn(" " + name, listing)
        mirror = os.path.join(self.work, "mirror")
        script = ("set cmd:fail-exit no; set net:max-retries 1; set xfer:clobber yes; "
                  "cat Vault/secret.txt; cat ToSecret; cat Open/Up/secret.txt; cls -a; "
                  "cls -a Open; mv Open Open2; mv Vault Stolen; rm ToSecret; rmdir EmptyLocked; "
                  f"mirror / {mirror}; quit")
        result = subprocess.run(["lftp", "-u", "anonymous,", "-p", str(self.server.ftp),
                                 "-e", script, "127.0.0.1"],
                                capture_output=True, timeout=300)
        self.leaked(("lftp",), result.stdout)
        for name in PRIVATE_NAMES:
            self.assertNotIn(name, result.stdout.decode(errors="replace").split())
        self.assertTrue(os.path.exists(os.path.join(mirror, "public.txt")))
        self.assertEqual(sorted(snapshot(mirror)),
                         sorted(["Open", "Open/visible.txt", "public.txt"]))
        self.assertEqual(self.leaks, [])
        self.tree_untouched()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

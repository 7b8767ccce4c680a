"""A desktop for one journey: a virtual X server with the openbox window manager, a private
session bus, and the real `lorvane` in a home of its own. Everything a user does goes through
real input events (xdotool); everything checked is what a user would see or keep: window states
as the window manager holds them, pictures of the screen, the library's database, MPRIS.

Nothing here sleeps for a fixed time: every step waits for a condition, with generous limits
for a loaded machine."""

import os
import shutil
import signal
import sqlite3
import struct
import subprocess
import time
import zlib

SCREEN = (1280, 800)
PATIENCE = 90.0  # seconds for anything a user would wait for; a loaded box is slow
POLL = 0.1


class JourneyFailure(AssertionError):
    pass


def wait_for(what, condition, timeout=PATIENCE):
    """Returns the first true value of `condition`, or fails naming `what`."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except (subprocess.CalledProcessError, sqlite3.Error, ValueError) as error:
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise JourneyFailure(f"waited {timeout:.0f} s for {what}{detail}")
        time.sleep(POLL)


class Picture:
    """An RGB picture of (part of) the screen."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def crop(self, x, y, width, height):
        x, y = max(0, x), max(0, y)
        width, height = min(width, self.width - x), min(height, self.height - y)
        rows = []
        for row in range(y, y + height):
            start = (row * self.width + x) * 3
            rows.append(self.pixels[start:start + width * 3])
        return Picture(width, height, b"".join(rows))

    def pixel(self, x, y):
        start = (y * self.width + x) * 3
        return tuple(self.pixels[start:start + 3])

    def mean(self):
        count = max(1, self.width * self.height)
        return tuple(sum(self.pixels[channel::3]) / count for channel in range(3))

    def share(self, test):
        """The share of pixels (sampled on a grid) for which `test(r, g, b)` holds."""
        step = 3 if self.width * self.height > 40000 else 1
        hits = total = 0
        for y in range(0, self.height, step):
            for x in range(0, self.width, step):
                total += 1
                hits += bool(test(*self.pixel(x, y)))
        return hits / max(1, total)

    def difference(self, other):
        """The percentage of (sampled) pixels that clearly differ; 100 for another size."""
        if (self.width, self.height) != (other.width, other.height):
            return 100.0
        step = 3 * 5 + 1  # every fifth pixel or so, each channel in turn
        a, b = self.pixels[::step], other.pixels[::step]
        return 100.0 * sum(abs(p - q) > 24 for p, q in zip(a, b)) / max(1, len(a))

    def save_png(self, path):
        raw = b"".join(b"\0" + self.pixels[row * self.width * 3:(row + 1) * self.width * 3]
                       for row in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(
                ">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


class Desktop:
    def __init__(self, lorvane, media, work, screen=SCREEN, environment=None):
        self.lorvane, self.media, self.work = lorvane, media, work
        self.screen = screen
        shutil.rmtree(work, ignore_errors=True)
        self.home = os.path.join(work, "home")
        self.documents = os.path.join(self.home, "Documents")
        self.shots = os.path.join(work, "screenshots")
        for folder in (self.documents, self.shots, os.path.join(work, "user"),
                       os.path.join(work, "config"), os.path.join(work, "runtime")):
            os.makedirs(folder, exist_ok=True)
        os.chmod(os.path.join(work, "runtime"), 0o700)
        self.processes = []
        self.app = None
        self.app_log = None
        self._window = None
        self.env = dict(os.environ)
        self.env.update({
            "HOME": os.path.join(work, "user"),
            "XDG_CONFIG_HOME": os.path.join(work, "config"),
            "XDG_RUNTIME_DIR": os.path.join(work, "runtime"),
            "SDL_AUDIODRIVER": "dummy",
            "LORVANE_ANIMATIONS": "0",
            "QT_QPA_PLATFORM": "xcb",
        })
        for name in ("LORVANE_HOME", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(name, None)
        self.env.update(environment or {})
        self._start_x()
        self._start_window_manager()
        self._start_bus()

    # The session.

    def _start_x(self):
        read, write = os.pipe()
        log = open(os.path.join(self.work, "xvfb.log"), "w")
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{self.screen[0]}x{self.screen[1]}x24",
             "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stdout=log, stderr=log)
        os.close(write)
        self.processes.append(xvfb)
        number = b""
        with os.fdopen(read, "rb") as reader:
            while not number.endswith(b"\n"):
                byte = reader.read(1)
                if not byte:
                    raise JourneyFailure("Xvfb did not start; see xvfb.log")
                number += byte
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display

    def _start_window_manager(self):
        log = open(os.path.join(self.work, "openbox.log"), "w")
        self.processes.append(
            subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=log, stderr=log))
        # A window manager announces itself on the root window.
        wait_for("openbox to manage the screen",
                 lambda: "window id" in self.run(
                     ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]))

    def _start_bus(self):
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.processes.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise JourneyFailure("the private session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def close(self):
        self.quit_app()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def run(self, command, check=True):
        return subprocess.run(command, env=self.env, check=check, capture_output=True,
                              text=True, timeout=PATIENCE).stdout

    # The application.

    def start_app(self, *arguments):
        self.app_log = open(os.path.join(self.work, "lorvane.log"), "a")
        self.app = subprocess.Popen([self.lorvane, "--home", self.home, *arguments],
                                    env=self.env, stdout=self.app_log, stderr=self.app_log)
        self.window = self.wait_for_window("Lorvane")
        self.activate()
        return self.window

    def quit_app(self):
        if self.app and self.app.poll() is None:
            self.app.send_signal(signal.SIGTERM)
            try:
                self.app.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait()
        self.app = None

    def check_alive(self):
        if self.app is None or self.app.poll() is not None:
            raise JourneyFailure("lorvane ended; see lorvane.log")
        return True

    def wait_for_window(self, title):
        """The largest visible window of the application whose title holds `title`."""
        def find():
            self.check_alive()
            found = self.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid),
                              "--name", title], check=False).split()
            sizes = {}
            for window in found:
                try:
                    sizes[window] = self.geometry(window)[2] * self.geometry(window)[3]
                except subprocess.CalledProcessError:
                    pass
            return max(sizes, key=sizes.get) if sizes else None
        return wait_for(f'a window titled "{title}"', find)

    @property
    def window(self):
        """The main window. Qt makes its native window again when the player's GL view first
        comes, so an id that has gone is looked up again."""
        # The window it replaces may stay behind unmapped: only a viewable one is the window.
        if self._window:
            info = subprocess.run(["xwininfo", "-id", self._window], env=self.env,
                                  capture_output=True, text=True)
            if info.returncode == 0 and "IsViewable" in info.stdout:
                return self._window
        self._window = self.wait_for_window("Lorvane")
        return self._window

    @window.setter
    def window(self, value):
        self._window = value

    def title(self):
        return self.run(["xdotool", "getwindowname", self.window]).strip()

    def wait_for_title(self, text):
        return wait_for(f'the window title to hold "{text}"',
                        lambda: self.check_alive() and text in self.title())

    def activate(self):
        wait_for("the window to take the focus", lambda: self.run(
            ["xdotool", "windowactivate", "--sync", self.window], check=False) is not None and
            self.run(["xdotool", "getactivewindow"], check=False).strip() == self.window)

    def window_states(self):
        line = self.run(["xprop", "-id", self.window, "_NET_WM_STATE"])
        return {state.strip() for state in line.partition("=")[2].split(",") if state.strip()}

    def wait_for_state(self, what, test):
        return wait_for(what, lambda: self.check_alive() and test(self.window_states()))

    def geometry(self, window=None):
        """The window's inside (what the application draws) on the screen: x, y, width, height."""
        values = {}
        for line in self.run(["xwininfo", "-id", window or self.window]).splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    # Input, as a user gives it.

    def key(self, *keys):
        self.check_alive()
        self.run(["xdotool", "key", "--delay", "60", *keys])

    def type(self, text):
        self.check_alive()
        self.run(["xdotool", "type", "--delay", "80", text])

    def click(self, x, y):
        """A left click at window coordinates."""
        self.check_alive()
        left, top, _, _ = self.geometry()
        self.run(["xdotool", "mousemove", "--sync", str(left + x), str(top + y), "click", "1"])

    def move_mouse(self, x, y):
        left, top, _, _ = self.geometry()
        self.run(["xdotool", "mousemove", "--sync", str(left + x), str(top + y)])

    # What the user sees.

    def capture(self, window=None):
        """The window's inside as it is on the screen now."""
        left, top, width, height = self.geometry(window)
        raw = subprocess.run(
            ["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-video_size",
             f"{self.screen[0]}x{self.screen[1]}", "-i", self.display, "-frames:v", "1", "-f", "rawvideo",
             "-pix_fmt", "rgb24", "pipe:1"],
            env=self.env, check=True, capture_output=True, timeout=PATIENCE).stdout
        return Picture(self.screen[0], self.screen[1], raw).crop(left, top, width, height)

    def screenshot(self, name):
        picture = self.capture()
        picture.save_png(os.path.join(self.shots, name + ".png"))
        return picture

    def screenshot_window(self, window, name):
        picture = self.capture(window)
        picture.save_png(os.path.join(self.shots, name + ".png"))
        return picture

    def wait_for_picture(self, what, test):
        """Waits until a capture of the window passes `test`; returns that capture."""
        def look():
            self.check_alive()
            picture = self.capture()
            return picture if test(picture) else None
        return wait_for(what, look)

    def wait_for_change(self, before, what, limit=0.3, region=None):
        """Waits until the window (or a region of it: x, y, width, height) looks different
        from `before` (another screen came)."""
        def changed(picture):
            if region:
                return picture.crop(*region).difference(before.crop(*region)) > limit
            return picture.difference(before) > limit
        return self.wait_for_picture(what, changed)

    def wait_for_calm(self, what):
        """Waits until two captures in a row look alike (a screen has been laid out)."""
        previous = [self.capture()]

        def same():
            picture = self.capture()
            calm = picture.difference(previous[0]) < 0.05
            previous[0] = picture
            return picture if calm else None
        return wait_for(what, same)

    # What the application keeps.

    def database(self):
        return os.path.join(self.home, "Library", "Database.sqlite")

    def query(self, sql, *parameters):
        path = self.database()
        if not os.path.exists(path):
            return []
        with sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=30) as store:
            return store.execute(sql, parameters).fetchall()

    def wait_for_row(self, what, sql, *parameters, test=lambda row: True):
        def row():
            for each in self.query(sql, *parameters):
                if test(each):
                    return each
            return None
        return wait_for(what, row)

    def mpris(self, *command):
        return self.run(["playerctl", "--player=lorvane", *command], check=False).strip()

    def mpris_position(self):
        text = self.mpris("position")
        return float(text) if text else None

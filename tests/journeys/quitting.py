#!/usr/bin/env python3
"""Quitting while something plays: the window's close box (Alt+F4 through the window manager),
Ctrl+Q and SIGTERM, on each back end, while a file loads, just after a seek and while a preview
is captured. Every time the program ends by itself with status 0, says nothing alarming, and the
library keeps where the user was and a picture of it.

`quitting.py LORVANE MEDIA WORK quit` (the same arguments as journeys.py); LORVANE_QUIT_ROUNDS
sets how many times every case runs (5 by default: more than fifty quits in all)."""

import os
import shutil
import signal
import subprocess
import sys

import journeys
from desktop import PATIENCE, JourneyFailure, wait_for

# What a clean end never prints: Qt's and the C++ runtime's words for a broken object tree.
ALARMS = ("pure virtual", "was deleted directly", "malformed", "Segmentation", "terminate called",
          "QObject::~QObject", "Aborted")

# file in the test media -> (name in Documents, title the window shows, a video, seconds)
FILES = {
    "engine": ("journey_film.mkv", "Journey Film.mkv", "Journey Film", True, 60),
    "system": ("window_clip.mp4", "Cafe Clip.mp4", "Café Clip", True, 60),
    "song": ("window_song.mp3", "Deja Vu.mp3", "Déjà Vu", False, 40),
}


def log_size(desktop):
    path = os.path.join(desktop.work, "lorvane.log")
    return os.path.getsize(path) if os.path.exists(path) else 0


def quit_by(desktop, way):
    """Quits as a user would and returns the exit status. Qt replaces the window's native window
    once, when the first video view comes; a key pressed in that moment is lost as it would be
    for a user, who presses it again: so does this, when the program has not ended a while later
    (a second quit is harmless)."""
    for attempt in range(3):
        if desktop.app.poll() is not None:
            break
        try:
            if way != "sigterm":
                desktop.activate()
                desktop.key("alt+F4" if way == "close box" else "ctrl+q")
        except (JourneyFailure, subprocess.CalledProcessError):
            break  # it ended meanwhile
        if way == "sigterm" and attempt == 0:
            desktop.app.send_signal(signal.SIGTERM)
        try:
            desktop.app.wait(timeout=PATIENCE / 3 if attempt < 2 else PATIENCE)
        except subprocess.TimeoutExpired:
            continue
    status = desktop.app.poll()
    if status is None:
        raise JourneyFailure(f"lorvane did not end after {way}")
    desktop.app = None
    return status


def record(desktop, path):
    """The resume point and the preview the library holds for `path`."""
    rows = desktop.query("SELECT position, previewImage FROM MediaFile WHERE filename = ?", path)
    return rows[0] if rows else (0.0, None)


def play(desktop, kind):
    """Starts the application with the file handed over, as a file manager would; returns its
    path once it plays a little way in."""
    source, name, title = FILES[kind][:3]
    path = os.path.join(desktop.documents, name)
    if not os.path.exists(path):
        shutil.copy(os.path.join(desktop.media, source), path)
    desktop.start_app(path)
    desktop.wait_for_title(title)
    return path


def playing_a_while(desktop, kept_seconds):
    """Waits until the file has played on a second and a half from the resume point an earlier
    case left."""
    wait_for("playback under way", lambda: desktop.check_alive() and
             desktop.mpris("status") == "Playing" and
             (desktop.mpris_position() or 0) > kept_seconds + 1.5)


def quit_case(desktop, kind, moment, way):
    """One start and one quit; fails on a crash, an unclean status or a lost resume point."""
    before = log_size(desktop)
    kept_position, _ = record(desktop, os.path.join(desktop.documents, FILES[kind][1]))
    kept_seconds = kept_position * FILES[kind][4]
    path = play(desktop, kind) if moment != "load" else None
    if moment == "load":
        # The player is asked for and the quit comes before the first picture.
        source, name = FILES[kind][:2]
        path = os.path.join(desktop.documents, name)
        if not os.path.exists(path):
            shutil.copy(os.path.join(desktop.media, source), path)
        desktop.start_app(path)
    elif moment == "playing":
        playing_a_while(desktop, kept_seconds)
    elif moment == "seek":
        playing_a_while(desktop, kept_seconds)
        # Ten seconds on, or back once past the middle, so that the rounds never reach the end;
        # the quit follows at once.
        desktop.key("Right" if desktop.mpris_position() < 25 else "Left")
    elif moment == "preview":
        playing_a_while(desktop, kept_seconds)
        desktop.key("Escape")  # leaving starts the capture of the preview
        wait_for("the file manager", lambda: desktop.title() == "Lorvane")
    status = quit_by(desktop, way)
    with open(os.path.join(desktop.work, "lorvane.log"), errors="replace") as log:
        log.seek(before)
        said = log.read()
    what = f"{way} while {moment} on the {kind} case"
    if status != 0:
        raise JourneyFailure(f"{what}: exit status {status}\n{said}")
    for alarm in ALARMS:
        if alarm in said:
            raise JourneyFailure(f"{what}: the log says {alarm!r}\n{said}")
    if moment in ("playing", "seek", "preview"):
        position, preview = record(desktop, path)
        # Played on from where the last case left: the place kept is a later one (a seek may
        # come back to an earlier place).
        if position <= 0 or (moment != "seek" and position * FILES[kind][4] < kept_seconds + 1):
            raise JourneyFailure(f"{what}: the resume point is {position:.4f}, it was "
                                 f"{kept_position:.4f}")
        if FILES[kind][3] and preview is None:
            raise JourneyFailure(f"{what}: no preview of where it was left")


def journey_quit(desktop):
    rounds = int(os.environ.get("LORVANE_QUIT_ROUNDS", "5"))
    cases = [(kind, moment) for kind in FILES for moment in ("playing", "load", "seek")]
    cases += [("engine", "preview"), ("system", "preview")]
    ways = ("close box", "ctrl+q", "sigterm")
    count = 0
    for round_number in range(rounds):
        for index, (kind, moment) in enumerate(cases):
            way = ways[(index + round_number) % len(ways)]
            quit_case(desktop, kind, moment, way)
            count += 1
    print(f"{count} quits, all clean")


JOURNEYS = {"quit": journey_quit}

if __name__ == "__main__":
    sys.exit(journeys.main(JOURNEYS))

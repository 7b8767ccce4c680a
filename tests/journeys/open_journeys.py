#!/usr/bin/env python3
"""Journeys of opening what is not in the lists: an empty Documents that says how files get in,
Ctrl+O and Ctrl+L, the list of items played last, and drops from another program. Run as
journeys.py is: `open_journeys.py LORVANE MEDIA WORK NAME`."""

import functools
import http.server
import os
import shutil
import sqlite3
import subprocess
import sys
import threading

import journeys
from desktop import JourneyFailure, wait_for


def light(r, g, b):
    return r > 150 and g > 150 and b > 150


def text_share(picture, x, y, width, height):
    """How much of a region is light text on the dark look."""
    return picture.crop(x, y, width, height).share(light)


def empty_documents_shown(picture):
    # The heading and the lines under it, left of the middle and below the search row.
    return text_share(picture, 20, 100, picture.width // 2, 120) > 0.01


def leave_player(desktop):
    desktop.key("Escape")
    wait_for("the file manager", lambda: desktop.title() == "Lorvane")


def songs_in(desktop, folder, count=2):
    os.makedirs(folder, exist_ok=True)
    for number in range(1, count + 1):
        shutil.copy(os.path.join(desktop.media, f"journey_song{number}.mp3"),
                    os.path.join(folder, f"{number:02d} song.mp3"))


def focused_window(desktop, title):
    """Waits for a window of the application titled `title` to have the keyboard."""
    # Every condition of the search must hold (xdotool's default is any of them).
    window = wait_for(f'a window titled "{title}"', lambda: desktop.check_alive() and desktop.run(
        ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(desktop.app.pid),
         "--name", title], check=False).split()[:1])[0]
    wait_for(f'"{title}" to take the keyboard', lambda: desktop.run(
        ["xdotool", "getactivewindow"], check=False).strip() == window)
    return window


def open_dialog(desktop):
    desktop.activate()
    desktop.key("ctrl+o")
    return focused_window(desktop, "Open Files")


def journey_open_files(desktop):
    """A first start says how files get in; Ctrl+O plays a chosen folder as one list, and two
    chosen files as one list; the songs are then listed as played last."""
    home = desktop.env["HOME"]
    songs_in(desktop, os.path.join(home, "Album"))
    songs_in(desktop, home)
    desktop.start_app()
    first = desktop.wait_for_picture("the words of an empty Documents", empty_documents_shown)
    desktop.screenshot("empty-documents")

    # A folder chosen in the dialog (its name typed, then Return) plays what it holds.
    dialog = open_dialog(desktop)
    desktop.screenshot_window(dialog, "open-files-dialog")
    desktop.type("Album")
    desktop.key("Return")
    desktop.wait_for_title("Journey Song 1")
    wait_for("the folder to play", lambda: desktop.mpris("status") == "Playing")
    desktop.run(["playerctl", "--player=lorvane", "next"])
    wait_for("the folder's second song", lambda: "Journey Song 2" in desktop.mpris(
        "metadata", "title"))
    leave_player(desktop)

    # Two files chosen at once are one list.
    open_dialog(desktop)
    desktop.type('"01 song.mp3" "02 song.mp3"')
    desktop.key("Return")
    desktop.wait_for_title("Journey Song 1")
    desktop.run(["playerctl", "--player=lorvane", "next"])
    wait_for("the second file chosen", lambda: "Journey Song 2" in desktop.mpris(
        "metadata", "title"))
    leave_player(desktop)

    # Documents is still empty, and now lists what was played.
    recent = desktop.wait_for_picture(
        "the songs played, under the words",
        lambda picture: empty_documents_shown(picture) and text_share(
            picture, 100, 260, picture.width // 2, 240) > 0.003)
    assert recent.difference(first) > 1
    desktop.screenshot("empty-documents-recent")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


def journey_open_location(desktop):
    """Ctrl+L plays an address typed into it."""
    served = os.path.join(desktop.work, "served")
    os.makedirs(served)
    shutil.copy(os.path.join(desktop.media, "journey_song2.mp3"), os.path.join(served, "s.mp3"))
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=served))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        desktop.start_app()
        desktop.wait_for_picture("the words of an empty Documents", empty_documents_shown)
        desktop.key("ctrl+l")
        dialog = focused_window(desktop, "Open Location")
        desktop.type(f"http://127.0.0.1:{server.server_address[1]}/s.mp3")
        desktop.screenshot_window(dialog, "open-location")
        desktop.key("Return")
        desktop.wait_for_title("Journey Song 2")
        wait_for("the address to play", lambda: desktop.mpris("status") == "Playing")
    finally:
        server.shutdown()


def lock_folder(desktop, folder):
    """Locks `folder` in the library as the lock button would (the code is set already)."""
    with sqlite3.connect(desktop.database(), timeout=30) as store:
        store.execute("INSERT INTO PasswordFolder (path) VALUES (?)", (folder,))


def journey_recent(desktop):
    """The menu's Recent lists what was played, newest first, with its resume point; an item
    in a folder locked since is never listed; Clear empties the list."""
    film = os.path.join(desktop.documents, "Journey Film.mkv")
    shutil.copy(os.path.join(desktop.media, "journey_film.mkv"), film)
    private = os.path.join(desktop.documents, "Private")
    songs_in(desktop, private, 1)
    desktop.start_app()
    # The folder Private comes first, the film after it.
    journeys.open_row(desktop, 1, "the player")
    journeys.film_playing(desktop)
    wait_for("the film to have played a while", lambda: (desktop.mpris_position() or 0) > 3)
    leave_player(desktop)
    journeys.open_row(desktop, 0, "the folder Private")
    journeys.open_row(desktop, 0, "the song in Private")
    desktop.wait_for_title("Journey Song 1")
    leave_player(desktop)
    desktop.key("alt+Left")

    # The menu's second row.
    before = desktop.wait_for_calm("Documents")
    desktop.click(30, 21)
    desktop.wait_for_change(before, "the menu")
    desktop.key("Home", "Down", "Return")
    listed = desktop.wait_for_change(before, "the Recent screen")
    desktop.wait_for_calm("the Recent screen")
    listed = desktop.screenshot("recent")
    rows = desktop.wait_for_row("the film's resume point", "SELECT position FROM MediaFile "
                                "WHERE filename = ?", film, test=lambda row: row[0] > 0)
    assert rows

    # Locked since: the song is not listed any more when the screen comes again.
    lock_folder(desktop, private)
    desktop.click(30, 21)
    desktop.key("Home", "Return")
    desktop.wait_for_calm("Documents")
    desktop.click(30, 21)
    desktop.key("Home", "Down", "Return")
    fewer = desktop.wait_for_picture("the Recent screen without the locked song", lambda p: (
        p.difference(listed) > 0.3))
    desktop.screenshot("recent-locked-left-out")

    # Clear, at the right of the bar.
    _, _, width, _ = desktop.geometry()
    desktop.click(width - 30, 21)
    desktop.wait_for_change(fewer, "an empty Recent")
    desktop.screenshot("recent-cleared")
    wait_for("the list emptied on disk", lambda: not open(
        os.path.join(desktop.home, "Library", "Recent")).read().strip())


def drag(desktop, items, x, y):
    """Drags `items` from another program (a real XDND source) and lets go over the point x, y
    of the window; returns what the source was told."""
    source = subprocess.Popen([os.environ["LORVANE_DRAG_SOURCE"], *items], env=desktop.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        window = wait_for("the drag source's window", lambda: desktop.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(source.pid),
             "--name", "Drag Source"], check=False).split()[:1])[0]
        desktop.run(["xdotool", "windowmove", "--sync", window, "0", "0"])
        desktop.run(["xdotool", "windowactivate", "--sync", window], check=False)
        left, top, width, height = desktop.geometry(window)
        desktop.run(["xdotool", "mousemove", "--sync", str(left + width // 2),
                     str(top + height // 2), "mousedown", "1"])
        started = source.stdout.readline().strip()
        if started != "dragging":
            raise JourneyFailure(f"the drag did not start: {started!r}")
        target_left, target_top, _, _ = desktop.geometry()
        # Moves on the way, as a hand makes them: the drag starts, then enters the window.
        for step in range(1, 9):
            desktop.run(["xdotool", "mousemove", "--sync",
                         str(left + width // 2 + (target_left + x - left - width // 2) * step // 8),
                         str(top + height // 2 + (target_top + y - top - height // 2) * step // 8)])
        desktop.run(["xdotool", "mousemove", "--sync", str(target_left + x + 1),
                     str(target_top + y + 1)])
        desktop.run(["xdotool", "mouseup", "1"])
        outcome = source.stdout.readline().strip()
        return outcome
    finally:
        source.terminate()
        source.wait(timeout=30)


def journey_drop_on_file_manager(desktop):
    """Files and a folder dragged from another program onto the file manager are copied into the
    folder it shows, under new names where one is taken."""
    home = desktop.env["HOME"]
    songs_in(desktop, os.path.join(home, "Album"))
    inbox = os.path.join(desktop.documents, "Inbox")
    os.makedirs(inbox)
    desktop.start_app()
    _, _, width, height = desktop.geometry()
    journeys.open_row(desktop, 0, "the folder Inbox", region=(0, 0, width, 44))
    before = desktop.wait_for_calm("the empty folder")
    album = os.path.join(home, "Album")
    outcome = drag(desktop, [os.path.join(album, "01 song.mp3"), album], width // 2, height // 2)
    assert outcome == "dropped copy", outcome
    wait_for("the copies in the folder", lambda: os.path.isfile(
        os.path.join(inbox, "01 song.mp3")) and os.path.isfile(
        os.path.join(inbox, "Album", "02 song.mp3")))
    desktop.wait_for_change(before, "the copies listed")
    desktop.wait_for_calm("the folder's list")
    desktop.screenshot("dropped-into-folder")
    assert os.path.isfile(os.path.join(album, "01 song.mp3")), "the original stays"

    # The same name again: a second copy beside the first.
    drag(desktop, [os.path.join(album, "01 song.mp3")], width // 2, height // 2)
    wait_for("a copy under a new name", lambda: os.path.isfile(
        os.path.join(inbox, "01 song 2.mp3")))



def journey_drop_on_player(desktop):
    """A folder dragged onto the playing film plays its songs; an address dragged from a
    browser plays too."""
    served = os.path.join(desktop.work, "served")
    os.makedirs(served)
    shutil.copy(os.path.join(desktop.media, "journey_song2.mp3"), os.path.join(served, "s.mp3"))
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=served))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        home = desktop.env["HOME"]
        songs_in(desktop, os.path.join(home, "Album"))
        shutil.copy(os.path.join(desktop.media, "journey_film.mkv"),
                    os.path.join(desktop.documents, "Journey Film.mkv"))
        desktop.start_app()
        journeys.open_row(desktop, 0, "the player")
        journeys.film_playing(desktop)
        _, _, width, height = desktop.geometry()
        outcome = drag(desktop, [os.path.join(home, "Album")], width // 2, height // 2)
        assert outcome == "dropped copy", outcome
        desktop.wait_for_title("Journey Song 1")
        wait_for("the songs to play", lambda: desktop.mpris("status") == "Playing")
        desktop.screenshot("dropped-on-player")
        drag(desktop, [f"http://127.0.0.1:{server.server_address[1]}/s.mp3"], width // 2,
             height // 2)
        desktop.wait_for_title("Journey Song 2")
    finally:
        server.shutdown()


def journey_music_folder(desktop):
    """A song of the desktop's Music folder with a cover.jpg beside it plays as one from
    Documents would: the cover on the screen and for remote controls, the equalizer there."""
    album = os.path.join(desktop.env["HOME"], "Music", "Bleu")
    os.makedirs(album)
    shutil.copy(os.path.join(desktop.media, "journey_plain_song.mp3"),
                os.path.join(album, "01 deja vu.mp3"))
    shutil.copy(os.path.join(desktop.media, "journey_cover.jpg"), os.path.join(album, "cover.jpg"))
    desktop.start_app()
    before = desktop.wait_for_calm("Documents")
    desktop.click(30, 21)
    desktop.wait_for_change(before, "the menu")
    desktop.key("Home", "Down", "Down", "Down", "Return")  # Music and Videos
    desktop.wait_for_change(before, "Music and Videos")
    journeys.open_row(desktop, 1, "Music")  # after Movies
    journeys.open_row(desktop, 0, "the album")
    journeys.open_row(desktop, 0, "the player")
    desktop.wait_for_title("Déjà Vu")

    def blue(r, g, b):
        return b > 180 and r < 60 and 60 < g < 130
    shown = desktop.wait_for_picture("the cover beside the song",
                                     lambda picture: picture.share(blue) > 0.05)
    desktop.screenshot("music-folder-song")
    art = wait_for("the cover for remote controls", lambda: desktop.mpris(
        "metadata", "mpris:artUrl"))
    assert art.startswith("file://") and os.path.isfile(art[len("file://"):]), art
    desktop.key("e")
    desktop.wait_for_picture("the equalizer", lambda picture: picture.share(blue) < 0.02 and
                             picture.difference(shown) > 1)
    desktop.screenshot("music-folder-equalizer")


OPEN_JOURNEYS = {
    "music_folder": journey_music_folder,
    "drop_on_file_manager": journey_drop_on_file_manager,
    "drop_on_player": journey_drop_on_player,
    "open_files": journey_open_files,
    "open_location": journey_open_location,
    "recent": journey_recent,
}

journeys.JOURNEYS.update(OPEN_JOURNEYS)

if __name__ == "__main__":
    sys.exit(journeys.main())

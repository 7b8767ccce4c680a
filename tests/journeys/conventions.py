#!/usr/bin/env python3
"""Journeys through what every desktop application does: full screen by double click, button
and keys, one step back at a time with Escape; a password asked for a handed-over file that can
be declined; keys of the file manager; dialogs; screenshots of the picture.

`conventions.py LORVANE MEDIA WORK NAME` (the same arguments as journeys.py)."""

import os
import shutil
import subprocess
import sys

import journeys
from desktop import JourneyFailure, Picture, wait_for

FULL = "_NET_WM_STATE_FULLSCREEN"


def bright(r, g, b):
    return r > 200 and g > 200 and b > 200


def halves_playing(desktop):
    """The halves film (bright left, dark right) handed over; waits for its picture."""
    film = os.path.join(desktop.documents, "Halves Film.mkv")
    shutil.copy(os.path.join(desktop.media, "window_halves.mkv"), film)
    desktop.start_app(film)
    desktop.wait_for_title("Halves Film")
    wait_for("the film to play", lambda: desktop.mpris("status") == "Playing")
    desktop.wait_for_picture("the film's bright half", lambda picture: picture.crop(
        picture.width // 4, picture.height // 3, picture.width // 8,
        picture.height // 3).share(bright) > 0.9)
    return film


def double_click(desktop, x, y):
    desktop.check_alive()
    left, top, _, _ = desktop.geometry()
    desktop.run(["xdotool", "mousemove", "--sync", str(left + x), str(top + y), "click",
                 "--repeat", "2", "--delay", "80", "1"])


def full_screen_button(desktop):
    """Where the options bar's full-screen button is: the bar stands at the left, in the middle
    of the height, and holds four buttons of 40 pixels 5 apart under a margin of 8."""
    _, _, _, height = desktop.geometry()
    bar_top = (height - (8 + 4 * 40 + 3 * 5 + 8)) // 2
    return 25, bar_top + 8 + 3 * 45 + 20


def journey_full_screen(desktop):
    """A double click and the on-screen button switch the desktop's full screen; Escape leaves
    full screen first and the player only with a second press; F fills the window without
    touching its state."""
    halves_playing(desktop)
    _, _, width, height = desktop.geometry()
    assert FULL not in desktop.window_states()

    double_click(desktop, width // 2, height // 2)
    desktop.wait_for_state("full screen by a double click", lambda s: FULL in s)
    wait_for("the window to cover the screen", lambda: desktop.geometry()[2:] == (1280, 800))
    double_click(desktop, 640, 400)
    desktop.wait_for_state("the window again by a double click", lambda s: FULL not in s)
    wait_for("the window's own size", lambda: desktop.geometry()[2:] == (width, height))

    # The button, once the controls show (moving the pointer brings them).
    x, y = full_screen_button(desktop)
    for attempt in range(5):
        desktop.move_mouse(width // 2, height // 2 + attempt)
        desktop.move_mouse(x, y)
        desktop.click(x, y)
        try:
            desktop.wait_for_state("full screen by the button", lambda s: FULL in s)
            break
        except JourneyFailure:
            continue  # the click came as the controls faded: it only brought them back
    else:
        raise JourneyFailure("the full-screen button did nothing")
    desktop.move_mouse(25, 400)
    desktop.wait_for_calm("the full-screen player")
    desktop.screenshot("full-screen-controls")

    # Escape: out of full screen, still playing; Escape again: out of the player.
    desktop.key("Escape")
    desktop.wait_for_state("the window after Escape", lambda s: FULL not in s)
    assert "Halves Film" in desktop.title(), desktop.title()
    assert desktop.mpris("status") == "Playing", desktop.mpris("status")
    desktop.screenshot("after-first-escape")

    # F fills the window with the picture: the window stays as it is.
    picture = desktop.capture()
    desktop.key("f")
    desktop.wait_for_change(picture, "the picture to fill the window")
    assert FULL not in desktop.window_states()
    desktop.key("f")

    desktop.key("Escape")
    wait_for("the file manager after the second Escape", lambda: desktop.title() == "Lorvane")
    assert FULL not in desktop.window_states()


def lock_first_folder(desktop, code):
    """Locks the first folder of Documents with a new code, as journeys.py's locked-folder
    journey does it by the bar's buttons, and comes back to Documents."""
    journeys.open_row(desktop, 0, "the folder")
    inside = desktop.wait_for_calm("the folder's list")
    _, _, width, _ = desktop.geometry()
    bar = (0, 0, width, 44)
    desktop.click(width - 30, 21)
    editing = desktop.wait_for_change(inside, "the editing bar", region=bar)
    desktop.click(220, 21)
    desktop.wait_for_change(editing, "the new code's screen", region=bar)
    first = desktop.wait_for_calm("the new code's screen")
    desktop.type(code)
    desktop.wait_for_change(first, "the screen to confirm the code", region=bar)
    desktop.wait_for_calm("the screen to confirm the code")
    desktop.type(code)
    desktop.wait_for_row("the folder locked", "SELECT path FROM PasswordFolder")
    locked = desktop.wait_for_change(first, "the folder again", region=bar)
    desktop.key("alt+Left")
    desktop.wait_for_change(locked, "Documents", region=bar)


def hand_over(desktop, path):
    """A second launch with a file, as a file manager does: it gives the file to the running
    application and ends."""
    desktop.run([desktop.lorvane, "--home", desktop.home, path])


def journey_locked_hand_over(desktop):
    """A file handed over from a locked folder asks for the code; Cancel, Escape, Alt+Left,
    Backspace and the mouse's back button each decline, and nothing plays; the code plays it."""
    private = os.path.join(desktop.documents, "Private")
    os.makedirs(private)
    song = os.path.join(private, "Deja Vu.mp3")
    shutil.copy(os.path.join(desktop.media, "window_song.mp3"), song)
    desktop.start_app()
    lock_first_folder(desktop, "1357")
    documents = desktop.wait_for_calm("Documents")
    _, _, width, _ = desktop.geometry()
    bar = (0, 0, width, 44)

    def asked():
        hand_over(desktop, song)
        desktop.activate()
        return desktop.wait_for_picture("the code asked", lambda picture: picture.crop(
            *bar).difference(documents.crop(*bar)) > 0.3)

    declines = {
        "the Cancel button": lambda: desktop.click(40, 21),
        "Escape": lambda: desktop.key("Escape"),
        "Alt+Left": lambda: desktop.key("alt+Left"),
        "Backspace": lambda: desktop.key("BackSpace"),
        "the mouse's back button": lambda: desktop.run(
            ["xdotool", "mousemove", "--window", desktop.window, "400", "400", "click", "8"]),
    }
    for index, (how, decline) in enumerate(declines.items()):
        asked_picture = asked()
        if index == 0:
            desktop.screenshot("hand-over-code-asked")
        decline()
        desktop.wait_for_picture(f"Documents after {how}", lambda picture: picture.crop(
            *bar).difference(documents.crop(*bar)) < 0.3)
        # Nothing plays: no player title, no song on the bus.
        assert desktop.title() == "Lorvane", (how, desktop.title())
        assert desktop.mpris("status") in ("", "Stopped"), (how, desktop.mpris("status"))
        del asked_picture

    asked()
    desktop.type("1357")
    desktop.wait_for_title("Déjà Vu")
    wait_for("the song to play", lambda: desktop.mpris("status") == "Playing")


def visible_windows(desktop):
    return desktop.run(["xdotool", "search", "--onlyvisible", "--pid", str(desktop.app.pid),
                        "--name", "."], check=False).split()


def menu_row(desktop, row, what):
    """Reveals the side menu by its button and clicks its row (0 the first)."""
    before = desktop.wait_for_calm("the screen before the menu")
    desktop.click(20, 21)
    menu = desktop.wait_for_change(before, "the menu")
    desktop.wait_for_calm("the menu")
    desktop.screenshot("menu-revealed")
    desktop.click(120, 44 + 2 + row * 46 + 23)
    return desktop.wait_for_change(menu, what)


def journey_settings_in_window(desktop):
    """Settings and the HTTP server open in the main window like the other screens: no other
    window comes, and the menu closes over them."""
    desktop.start_app()
    windows = len(visible_windows(desktop))
    for row, name, title in ((7, "settings-in-window", "Preferences"),
                             (5, "http-server-in-window", "HTTP Server")):
        menu_row(desktop, row, f"the {title} screen")
        picture = desktop.wait_for_calm(f"the {title} screen")
        desktop.screenshot(name)
        assert len(visible_windows(desktop)) == windows, f"{title} came in a window of its own"
        # The menu closed: the screen covers the window from its left edge (the menu is lighter
        # than the screens' bar only where it shows).
        left = picture.crop(0, 60, 260, picture.height - 60)
        assert left.share(lambda r, g, b: (r, g, b) == left.pixel(5, 5)) > 0.3, title
    # Stop ends the server and gives the window back to the file manager.
    _, _, width, _ = desktop.geometry()
    desktop.click(width - 32, 21)
    desktop.wait_for_change(picture, "the file manager after Stop")
    documents = desktop.wait_for_calm("the file manager after Stop")
    assert len(visible_windows(desktop)) == windows
    del documents


def read_png(desktop, path):
    """A PNG as a Picture, decoded by FFmpeg."""
    size = desktop.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                        "stream=width,height", "-of", "csv=p=0", path]).strip()
    width, height = (int(value) for value in size.split(","))
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-f",
                          "rawvideo", "-pix_fmt", "rgb24", "pipe:1"], check=True,
                         capture_output=True, timeout=60).stdout
    return Picture(width, height, raw)


def film_frame(desktop, source):
    """The first picture of `source` as FFmpeg decodes it, at its own size."""
    out = os.path.join(desktop.work, "reference.png")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", source,
                    "-frames:v", "1", out], check=True, timeout=60)
    return read_png(desktop, out)


def journey_screenshot(desktop):
    """Ctrl+S keeps the picture as shown, Ctrl+Shift+S the frame at the video's own size, both as
    PNG in the Pictures folder, each told on the screen; S alone still means subtitles."""
    halves_playing(desktop)
    pictures = os.path.join(desktop.env["HOME"], "Pictures")

    def saved(count):
        return wait_for(f"{count} screenshot(s) in Pictures", lambda: os.path.isdir(pictures) and
                        len(os.listdir(pictures)) >= count and sorted(
                            os.path.join(pictures, name) for name in os.listdir(pictures)))

    before = desktop.capture()
    desktop.key("ctrl+s")
    shown = saved(1)[0]
    assert os.path.basename(shown).startswith("Halves Film "), shown
    told = desktop.wait_for_change(before, "the word that it was saved",
                                   region=(0, before.height - 220, before.width, 120))
    desktop.screenshot("screenshot-saved")
    del told
    picture = read_png(desktop, shown)
    _, _, width, height = desktop.geometry()
    assert (picture.width, picture.height) == (width, height), (picture.width, picture.height)
    # The picture as shown: bright at the left, dark at the right, no controls over it.
    left = picture.crop(width // 8, height // 3, width // 4, height // 3)
    right = picture.crop(width * 5 // 8, height // 3, width // 4, height // 3)
    assert left.share(bright) > 0.95 and right.share(lambda r, g, b: r < 40) > 0.95

    desktop.key("ctrl+shift+s")
    files = saved(2)
    frame = read_png(desktop, [path for path in files if path != shown][0])
    reference = film_frame(desktop, os.path.join(desktop.media, "window_halves.mkv"))
    assert (frame.width, frame.height) == (reference.width, reference.height), (
        frame.width, frame.height)
    for x in (40, 240):
        ours = frame.crop(x, 40, 40, 100).mean()
        theirs = reference.crop(x, 40, 40, 100).mean()
        assert all(abs(a - b) < 8 for a, b in zip(ours, theirs)), (x, ours, theirs)


def active_window(desktop):
    return desktop.run(["xdotool", "getactivewindow"], check=False).strip()


def journey_dialogs(desktop):
    """An alert about a file with a long accented name shows the whole name and takes Return at
    once; "Clear Resume Points" says what it does in a sentence and Return on it only cancels."""
    name = "Caméra très ancienne — vacances d'été à Évian.mkv"
    broken = os.path.join(desktop.documents, name)
    with open(broken, "wb") as out:
        out.write(b"\x1aE\xdf\xa3 not a film at all" * 64)
    film = os.path.join(desktop.media, "journey_film.mkv")
    kept = os.path.join(desktop.documents, "Journey Film.mkv")
    shutil.copy(film, kept)
    desktop.start_app()
    hand_over(desktop, broken)
    desktop.wait_for_window("Error")
    # The alert is the active window, the player's window under it.
    alert = wait_for("the alert to have the keyboard", lambda: "Error" in desktop.run(
        ["xdotool", "getactivewindow", "getwindowname"], check=False) and active_window(desktop))
    _, _, width, _ = desktop.geometry(alert)
    desktop.screenshot("alert-long-name")
    assert width >= 480, f"the alert is {width} pixels wide, too narrow for the name"
    desktop.key("Return")
    wait_for("the alert to close on Return", lambda: not desktop.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^Error"], check=False).strip())

    # Out of the player; the question comes from the settings.
    desktop.window = desktop.wait_for_window("Lorvane")
    desktop.activate()
    desktop.key("Escape")
    wait_for("the file manager", lambda: desktop.title() == "Lorvane")
    menu_row(desktop, 7, "the settings")
    desktop.wait_for_calm("the settings")
    desktop.click(200, 160)  # "Clear Resume Points", the second row of General
    desktop.wait_for_window("Clear Resume Points")
    wait_for("the question to have the keyboard", lambda: "Clear Resume Points" in desktop.run(
        ["xdotool", "getactivewindow", "getwindowname"], check=False))
    desktop.screenshot("clear-resume-points")
    desktop.key("Return")
    wait_for("the question to close on Return", lambda: not desktop.run(
        ["xdotool", "search", "--onlyvisible", "--name", "Clear Resume Points"],
        check=False).strip())


def journey_player_keyboard(desktop):
    """Tab reaches the position bar first, and it shows that it has the keyboard; its arrows
    seek as they do on the picture."""
    halves_playing(desktop)
    _, _, width, height = desktop.geometry()
    player = journeys.Player(desktop)
    _, _, bar_y = player.show_controls(player.position_bar)
    top = (0, bar_y - 20, width, 40)
    before = desktop.capture()
    desktop.key("Tab")
    ringed = desktop.wait_for_change(before, "a ring around the position bar", limit=0.2,
                                     region=top)
    desktop.screenshot("position-bar-focused")
    del ringed
    start = desktop.mpris_position()
    desktop.key("Right")
    wait_for("ten seconds on", lambda: (desktop.mpris_position() or 0) > start + 8)


def journey_going_back(desktop):
    """The hidden menu takes no keys; Escape and the mouse's back button go back one folder;
    Escape first clears a search."""
    for folder in ("Album", "Films"):
        os.makedirs(os.path.join(desktop.documents, folder))
    shutil.copy(os.path.join(desktop.media, "window_song.mp3"),
                os.path.join(desktop.documents, "Album", "Deja Vu.mp3"))
    desktop.start_app()
    documents = desktop.wait_for_calm("Documents")
    _, _, width, _ = desktop.geometry()
    bar = (0, 0, width, 44)

    # Tab five times, Down, Return: with the menu hidden this never reaches its rows (it once
    # switched to the streams unseen); the file list may open a folder, which Escape leaves.
    desktop.key("Tab", "Tab", "Tab", "Tab", "Tab", "Down", "Return")
    settled = desktop.wait_for_calm("the keys taken")
    if settled.crop(*bar).difference(documents.crop(*bar)) >= 0.3:
        desktop.key("Escape")
    desktop.wait_for_picture("Documents, not the streams", lambda picture: picture.crop(
        *bar).difference(documents.crop(*bar)) < 0.3)

    for how, back in (("Escape", lambda: desktop.key("Escape")),
                      ("the mouse's back button", lambda: desktop.run(
                          ["xdotool", "mousemove", "--window", desktop.window, "500", "400",
                           "click", "8"]))):
        desktop.activate()
        journeys.open_row(desktop, 0, "the folder Album", region=bar)
        inside = desktop.wait_for_calm("the folder Album")
        back()
        desktop.wait_for_picture(f"Documents after {how}", lambda picture: picture.crop(
            *bar).difference(documents.crop(*bar)) < 0.3)
        del inside

    # A search typed, then Escape: the search goes, the list stays.
    desktop.click(width // 2, 62)
    desktop.type("film")
    typed = desktop.wait_for_change(documents, "the search typed", region=(0, 44, width, 40))
    desktop.screenshot("search-typed")
    desktop.key("Escape")
    # The field's words (not its focus ring) as before anything was typed.
    words = (30, 54, 300, 16)
    desktop.wait_for_picture("the search cleared", lambda picture: picture.crop(
        *words).difference(documents.crop(*words)) < 0.3)
    del typed

    # ? lists the screen's keys, Escape puts them away; F2 renames the current item; Ctrl+F
    # goes to the search.
    _, _, _, height = desktop.geometry()
    desktop.click(width // 2, height - 12)
    desktop.key("Home", "question")
    helped = desktop.wait_for_change(documents, "the keys listed")
    desktop.screenshot("file-manager-keys")
    desktop.key("Escape")
    desktop.wait_for_change(helped, "the keys put away")
    desktop.key("F2")
    desktop.wait_for_window("Rename")
    desktop.key("Escape")
    wait_for("the rename declined", lambda: not desktop.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^Rename"], check=False).strip())
    desktop.activate()
    desktop.key("ctrl+f")
    desktop.type("alb")
    desktop.wait_for_change(documents, "the search typed by Ctrl+F", region=(30, 54, 300, 16))


JOURNEYS = {
    "full_screen": journey_full_screen,
    "locked_hand_over": journey_locked_hand_over,
    "settings_in_window": journey_settings_in_window,
    "screenshot": journey_screenshot,
    "dialogs": journey_dialogs,
    "player_keyboard": journey_player_keyboard,
    "going_back": journey_going_back,
}

if __name__ == "__main__":
    sys.exit(journeys.main(JOURNEYS))

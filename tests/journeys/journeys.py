#!/usr/bin/env python3
"""User journeys through the real application: `journeys.py LORVANE MEDIA WORK NAME` runs the
journey NAME on a desktop of its own in WORK (see desktop.py) and leaves its screenshots in
WORK/screenshots; those named in README_SHOTS are the README's pictures."""

import os
import shutil
import sys
import traceback

from desktop import Desktop, JourneyFailure, wait_for

# Screenshot name -> where the README shows it (scripts/screenshots copies them there).
README_SHOTS = {
    "main-window": "docs/images/main-window.png",
    "video-player": "docs/screenshots/video-player.png",
    "audio-tracks": "docs/screenshots/audio-tracks.png",
    "audio-player": "docs/screenshots/audio-player.png",
    "equalizer": "docs/screenshots/equalizer.png",
    "styled-subtitles": "docs/screenshots/styled-subtitles.png",
    "empty-documents": "docs/screenshots/empty-documents.png",
    "empty-documents-recent": "docs/screenshots/recent-in-documents.png",
    "recent": "docs/screenshots/recent.png",
    "open-files-dialog": "docs/screenshots/open-files.png",
}

FILM_SECONDS = 60.0


def dark(r, g, b):
    return r < 40 and g < 40 and b < 48


def grey_line(r, g, b):
    """The sliders' groove and played part: the theme's grey or its blue accent."""
    return (abs(r - g) < 16 and abs(g - b) < 20 and 60 <= r <= 140) or (b > 180 and r < 120)


def slider_span(picture, top, bottom):
    """The row and horizontal extent of a slider's groove between rows `top` and `bottom` of a
    capture: the longest run of groove pixels on one row, if it is long enough to be one."""
    best = None
    for y in range(max(0, top), min(bottom, picture.height)):
        run_start, longest = None, (0, 0, 0)
        for x in range(picture.width):
            if grey_line(*picture.pixel(x, y)):
                if run_start is None:
                    run_start = x
                if x - run_start > longest[1] - longest[0]:
                    longest = (run_start, x, y)
            else:
                run_start = None
        if longest[1] - longest[0] > 0 and (best is None or
                                            longest[1] - longest[0] > best[1] - best[0]):
            best = longest
    return best


class Player:
    """The player screen as seen in the window: where its bars are, once its controls show."""

    def __init__(self, desktop):
        self.desktop = desktop

    def position_bar(self, picture):
        span = slider_span(picture, 40, 100)
        return span if span and span[1] - span[0] > picture.width * 0.7 else None

    def volume_bar(self, picture):
        # The handle splits the groove where it stands (two thirds along at 100 % of 150): the
        # longer part is at least half of it.
        span = slider_span(picture, picture.height - 40, picture.height - 5)
        return span if span and 120 < span[1] - span[0] < 320 else None

    def show_controls(self, find):
        """Waits until the controls show (a click on the picture brings them); returns where
        `find` locates its bar."""
        desktop = self.desktop

        def look():
            picture = desktop.capture()
            found = find(picture)
            if not found:
                # A tap on the middle of the picture shows the controls; the next look tells.
                desktop.click(picture.width // 2, picture.height // 2)
                picture = wait_for("the tap to be taken",
                                   lambda: desktop.check_alive() and desktop.capture(), 30)
                found = find(picture)
            return found
        return wait_for("the player's controls", look)

    def click_bar(self, find, fraction, arrived, what):
        """Clicks at `fraction` of a bar; a click that lands as the controls fade only brings
        them back, so it is given again until `arrived()`."""
        for _ in range(5):
            start, end, y = self.show_controls(find)
            self.desktop.click(start + round(fraction * (end - start)), y)
            try:
                return wait_for(what, arrived, 30)
            except JourneyFailure:
                continue
        raise JourneyFailure(f"no {what} after five clicks")


def open_row(desktop, row, what, region=None):
    """Opens the folder list's row (0 the first) by keys: a click on the empty part of the list
    gives it the keyboard, Home goes to the first row, Down on to the row and Return opens it."""
    before = desktop.wait_for_calm("the list to settle")
    _, _, width, height = desktop.geometry()
    desktop.click(width // 2, height - 12)
    desktop.key("Home", *["Down"] * row, "Return")
    return desktop.wait_for_change(before, what, region=region)


def film_playing(desktop):
    """Waits until the film's pictures show and the remote control reports it playing."""
    desktop.wait_for_title("Journey Film")
    wait_for("the film to play", lambda: desktop.mpris("status") == "Playing")
    return desktop.wait_for_picture(
        "the film's pictures", lambda picture: picture.crop(
            picture.width // 4, picture.height // 3, picture.width // 2,
            picture.height // 3).share(lambda r, g, b: not dark(r, g, b)) > 0.5)


def journey_movie(desktop):
    """Open a movie, seek by a click, change the sound track, full screen and back, leave and
    come back to where it was left."""
    film = os.path.join(desktop.documents, "Journey Film.mkv")
    shutil.copy(os.path.join(desktop.media, "journey_film.mkv"), film)
    desktop.start_app()
    normal = desktop.window_states()
    assert "_NET_WM_STATE_FULLSCREEN" not in normal, normal

    # The file manager lists the film; the keyboard opens it.
    open_row(desktop, 0, "the player")
    film_playing(desktop)
    player = Player(desktop)

    # A click three quarters along the position bar plays from there.
    before = desktop.mpris_position()
    assert before is not None and before < FILM_SECONDS * 0.4, before
    player.click_bar(player.position_bar, 0.75,
                     lambda: (desktop.mpris_position() or 0) > FILM_SECONDS * 0.65,
                     "the film to play from three quarters")
    # A click on the volume bar sets the volume there: the bar goes to 150 %, and the part
    # found is the groove before the handle (two thirds of it), so a third of it is 0.3.
    player.click_bar(player.volume_bar, 0.3,
                     lambda: abs(float(desktop.mpris("volume") or 1) - 0.3) < 0.08,
                     "the volume to follow the click")
    picture = player.show_controls(player.position_bar) and desktop.screenshot("video-player")

    # The second sound track, chosen by keys in the list that A opens.
    desktop.key("a")
    tracks = desktop.wait_for_window("Select Track")
    desktop.screenshot_window(tracks, "audio-tracks")
    desktop.key("Down", "Return")
    wait_for("the track list to close", lambda: not desktop.run(
        ["xdotool", "search", "--onlyvisible", "--name", "Select Track"],
        check=False).strip())

    # F11 fills the screen and gives it back; full screen again, Escape leaves full screen, a
    # second Escape the player, and the window is as it was found.
    desktop.activate()
    desktop.key("F11")
    desktop.wait_for_state("full screen", lambda states: "_NET_WM_STATE_FULLSCREEN" in states)
    wait_for("the player to cover the screen",
             lambda: desktop.geometry()[2:] == (1280, 800))
    desktop.screenshot("movie-full-screen")
    desktop.key("F11")
    desktop.wait_for_state("the window again", lambda s: "_NET_WM_STATE_FULLSCREEN" not in s)
    desktop.key("F11")
    desktop.wait_for_state("full screen again", lambda s: "_NET_WM_STATE_FULLSCREEN" in s)
    desktop.key("Escape")
    desktop.wait_for_state("the player's window", lambda s: "_NET_WM_STATE_FULLSCREEN" not in s)
    desktop.key("Escape")
    wait_for("the file manager", lambda: desktop.title() == "Lorvane")
    desktop.wait_for_state("the window as it was found",
                           lambda states: "_NET_WM_STATE_FULLSCREEN" not in states)
    wait_for("the window's own size", lambda: desktop.geometry()[2:] != (1280, 800))
    desktop.screenshot("left-full-screen")

    # Leaving kept the place and the chosen track.
    row = desktop.wait_for_row(
        "the resume point and track in the library",
        "SELECT position, audioTrack FROM MediaFile WHERE filename = ?", film,
        test=lambda row: row[0] > 0.6 and row[1] == 1)

    # F11 and Escape work in the file manager too.
    desktop.key("F11")
    desktop.wait_for_state("a full-screen file manager",
                           lambda s: "_NET_WM_STATE_FULLSCREEN" in s)
    desktop.key("Escape")
    desktop.wait_for_state("the file manager's window", lambda s: "_NET_WM_STATE_FULLSCREEN"
                           not in s)

    # Back to the film: it goes on from where it was left, and the window still answers.
    open_row(desktop, 0, "the player again")
    film_playing(desktop)
    resumed = desktop.mpris_position()
    assert resumed >= row[0] * FILM_SECONDS - 3, (resumed, row)
    desktop.key("F11")
    desktop.wait_for_state("full screen after reopening",
                           lambda s: "_NET_WM_STATE_FULLSCREEN" in s)
    desktop.key("Escape", "Escape")
    wait_for("the file manager", lambda: desktop.title() == "Lorvane")
    desktop.wait_for_state("the window as it was", lambda s: "_NET_WM_STATE_FULLSCREEN" not in s)


def video_area(desktop, aspect):
    """The part of the window the film's picture fills (fitted, bars around it)."""
    _, _, width, height = desktop.geometry()
    shown_width, shown_height = (width, width / aspect) if width / height < aspect else (
        height * aspect, height)
    return (width - shown_width) / 2, (height - shown_height) / 2, shown_width, shown_height


def journey_subtitles(desktop):
    """Open a film with a styled script, choose its subtitles in the list by keys: the sign, the
    top line and the dialogue show at once, each in its place and colour."""
    film = os.path.join(desktop.documents, "Styled Film.mkv")
    shutil.copy(os.path.join(desktop.media, "journey_styled.mkv"), film)
    desktop.start_app()
    open_row(desktop, 0, "the player")
    desktop.wait_for_title("Styled Film")
    wait_for("the film to play", lambda: desktop.mpris("status") == "Playing")
    # The list: "No Subtitles", the script, then the secondary track and a file to add.
    desktop.key("s")
    desktop.wait_for_window("Select Subtitles")
    desktop.key("Home", "Down", "Return")
    wait_for("the subtitle list to close", lambda: not desktop.run(
        ["xdotool", "search", "--onlyvisible", "--name", "Select Subtitles"],
        check=False).strip())
    desktop.activate()

    def red(r, g, b):
        return r > 180 and g < 90 and b < 90

    def yellow(r, g, b):
        return r > 180 and g > 180 and b < 90

    def white(r, g, b):
        return r > 200 and g > 200 and b > 200

    def styled(picture):
        # Regions in the film's 640 x 360 pixels, found where the window shows the picture.
        x0, y0, w, h = video_area(desktop, 640 / 360)

        def region(left, top, right, bottom):
            return picture.crop(int(x0 + left * w / 640), int(y0 + top * h / 360),
                                int((right - left) * w / 640), int((bottom - top) * h / 360))
        return (region(40, 80, 320, 170).share(red) > 0.02 and
                region(100, 0, 540, 60).share(yellow) > 0.02 and
                region(60, 250, 580, 360).share(white) > 0.02 and
                region(0, 180, 640, 250).share(red) == 0)

    desktop.wait_for_picture("the styled subtitles in place", styled)
    desktop.screenshot("styled-subtitles")


def journey_album(desktop):
    """Play an album whose songs carry a cover: the cover shows, the album plays on."""
    album = os.path.join(desktop.documents, "Orange Album")
    os.makedirs(album)
    for number in (1, 2):
        shutil.copy(os.path.join(desktop.media, f"journey_song{number}.mp3"),
                    os.path.join(album, f"{number:02d} Journey Song {number}.mp3"))
    shutil.copy(os.path.join(desktop.media, "journey_film.mkv"),
                os.path.join(desktop.documents, "Journey Film.mkv"))
    desktop.start_app()
    desktop.wait_for_calm("the file list")
    desktop.screenshot("main-window")
    # Folders come first.
    open_row(desktop, 0, "the album's folder")
    open_row(desktop, 0, "the player")
    desktop.wait_for_title("Journey Song 1")
    # Repeat all: the short album keeps playing while the journey looks at it.
    desktop.key("r")

    def orange(r, g, b):
        return abs(r - 0xE0) < 30 and abs(g - 0x70) < 30 and b < 50
    desktop.wait_for_picture("the album's cover",
                             lambda picture: picture.share(orange) > 0.05)
    desktop.screenshot("audio-player")
    wait_for("the album to play on", lambda: "Journey Song 2" in desktop.mpris(
        "metadata", "title"))

    desktop.key("e")
    desktop.wait_for_picture("the equalizer", lambda picture: picture.share(orange) < 0.02 and
                             "Journey Song" in desktop.title())
    desktop.screenshot("equalizer")


def journey_locked_folder(desktop):
    """Lock a folder with a new code, leave it, and open it again with the code."""
    private = os.path.join(desktop.documents, "Private")
    os.makedirs(private)
    shutil.copy(os.path.join(desktop.media, "journey_song1.mp3"), os.path.join(private, "a.mp3"))
    desktop.start_app()
    open_row(desktop, 0, "the folder")
    inside = desktop.wait_for_calm("the folder's list")
    desktop.screenshot("locked-folder-inside")
    _, _, width, _ = desktop.geometry()
    # Edit at the right of the bar; in editing, Lock Folder is the fifth button at the left.
    desktop.click(width - 30, 21)
    bar = (0, 0, width, 44)
    editing = desktop.wait_for_change(inside, "the editing bar", region=bar)
    desktop.screenshot("locked-folder-editing")
    desktop.click(220, 21)
    desktop.wait_for_change(editing, "the new code's screen", region=bar)
    desktop.screenshot("locked-folder-new-code")
    first = desktop.wait_for_calm("the new code's screen")
    desktop.type("1234")
    desktop.wait_for_change(first, "the screen to confirm the code", region=bar)
    desktop.wait_for_calm("the screen to confirm the code")
    desktop.type("1234")
    desktop.wait_for_row("the folder locked in the library",
                         "SELECT path FROM PasswordFolder WHERE path = ?", private)
    desktop.wait_for_row("the code in the library",
                         "SELECT password FROM Settings WHERE password IS NOT NULL")
    locked = desktop.wait_for_change(first, "the folder again", region=bar)
    desktop.screenshot("locked-folder-locked")

    # Back in Documents, the folder asks for the code; typed, it opens.
    desktop.key("alt+Left")
    desktop.wait_for_change(locked, "Documents", region=bar)
    open_row(desktop, 0, "the code asked", region=bar)
    desktop.wait_for_calm("the code's screen")
    desktop.screenshot("locked-folder-asked")
    desktop.type("1234")
    desktop.wait_for_picture("the folder's list behind the code",
                             lambda picture: picture.difference(inside) < 1.0)
    desktop.screenshot("locked-folder-opened")


def journey_m3u(desktop):
    """Play an M3U list naming songs in another folder, by a relative and an absolute path; the
    entry naming no file is told, the rest plays through."""
    album = os.path.join(desktop.documents, "Album")
    lists = os.path.join(desktop.documents, "Lists")
    os.makedirs(album)
    os.makedirs(lists)
    for number in (1, 2):
        shutil.copy(os.path.join(desktop.media, f"journey_song{number}.mp3"),
                    os.path.join(album, f"song{number}.mp3"))
    with open(os.path.join(lists, "mix.m3u"), "w") as out:
        out.write("#EXTM3U\n../Album/song1.mp3\n../Album/gone.mp3\n" +
                  os.path.join(album, "song2.mp3") + "\n")
    desktop.start_app()
    # Lists is the second folder; its title comes in the bar.
    _, _, width, _ = desktop.geometry()
    open_row(desktop, 1, "the folder Lists", region=(0, 0, width, 44))
    desktop.screenshot("m3u-folder")
    open_row(desktop, 0, "the list chosen")
    alert = desktop.wait_for_window("Missing Files")
    desktop.screenshot_window(alert, "m3u-missing")
    desktop.key("Return")
    desktop.wait_for_title("Journey Song 1")
    desktop.key("r")  # repeat all, so that a slow look still finds the second song
    wait_for("the list to play on", lambda: "Journey Song 2" in desktop.mpris(
        "metadata", "title"))
    desktop.screenshot("m3u-second-song")


def mpris_rate(desktop):
    """The player's MPRIS Rate; playerctl has no command for it."""
    name = desktop.run(["playerctl", "-l"], check=False).split()
    service = "org.mpris.MediaPlayer2." + next((n for n in name if n.startswith("lorvane")),
                                               "lorvane")
    text = desktop.run(["gdbus", "call", "--session", "--dest", service, "--object-path",
                        "/org/mpris/MediaPlayer2", "--method",
                        "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player",
                        "Rate"], check=False)
    digits = text.strip("()<>,\n ")
    return float(digits) if digits else None


def journey_playback_keys(desktop):
    """Faster, slower and back with ] [ Backspace, the line above the picture saying so; then
    paused, . steps one picture on and , one back."""
    film = os.path.join(desktop.documents, "Journey Film.mkv")
    shutil.copy(os.path.join(desktop.media, "journey_film.mkv"), film)
    desktop.start_app()
    open_row(desktop, 0, "the player")
    film_playing(desktop)
    _, _, width, height = desktop.geometry()

    desktop.key("bracketright")
    wait_for("the speed 1.1", lambda: abs((mpris_rate(desktop) or 0) - 1.1) < 1e-6)
    # The line near the top of the picture, for a moment after each key: a panel of the theme's
    # surface with light text on it.
    def line_shown(picture):
        panel = picture.crop(picture.width // 3, picture.height // 6, picture.width // 3, 40)
        return (panel.share(lambda r, g, b: abs(r - 0x2a) < 8 and abs(g - 0x2c) < 8 and
                            abs(b - 0x31) < 8) > 0.15 and
                panel.share(lambda r, g, b: min(r, g, b) > 200) > 0.01)
    desktop.key("bracketright")
    shown = desktop.wait_for_picture("the line saying the speed", line_shown)
    shown.save_png(os.path.join(desktop.shots, "playback-speed.png"))
    wait_for("the speed 1.21", lambda: abs((mpris_rate(desktop) or 0) - 1.21) < 1e-6)
    desktop.key("BackSpace")
    wait_for("normal speed", lambda: mpris_rate(desktop) == 1.0)
    desktop.key("bracketleft")
    wait_for("the speed 0.91", lambda: abs((mpris_rate(desktop) or 0) - 1 / 1.1) < 1e-6)
    desktop.key("BackSpace")

    # Paused, a first step shows the picture after the one on screen; four more on and two
    # back are two pictures (a tenth of a second each) on from there.
    desktop.key("space")
    wait_for("the pause", lambda: desktop.mpris("status") == "Paused")
    paused = desktop.mpris_position()
    desktop.key("period")
    wait_for("a first step", lambda: desktop.mpris_position() != paused)
    start = desktop.mpris_position()
    desktop.key("period", "period", "period", "period", "comma", "comma")
    wait_for("two pictures on", lambda: abs(desktop.mpris_position() - start - 0.2) < 0.02)
    assert desktop.mpris("status") == "Paused"

    # I tells how the film plays, in a panel at the left; Escape closes the panel, then the player.
    before = desktop.capture()
    desktop.key("i")
    desktop.wait_for_change(before, "the panel of how it plays",
                            region=(0, height // 6, width // 2, height // 3))
    desktop.screenshot("how-is-this-playing")
    desktop.key("Escape")
    assert desktop.title() != "Lorvane", "Escape closed the panel first"
    desktop.key("Escape")
    wait_for("the file manager", lambda: desktop.title() == "Lorvane")


JOURNEYS = {
    "movie": journey_movie,
    "album": journey_album,
    "locked_folder": journey_locked_folder,
    "m3u": journey_m3u,
    "subtitles": journey_subtitles,
    "playback_keys": journey_playback_keys,
}


# Journey name -> keyword arguments of its Desktop (another screen size, environment).
DESKTOP_OPTIONS = {}


def main(journeys=None):
    """Runs the journey named on the command line, from `journeys` (those of this file by
    default; other files of journeys bring their own)."""
    journeys = journeys or JOURNEYS
    lorvane, media, work, name = sys.argv[1:5]
    desktop = Desktop(os.path.abspath(lorvane), os.path.abspath(media), os.path.abspath(work),
                      **DESKTOP_OPTIONS.get(name, {}))
    try:
        journeys[name](desktop)
    except Exception:
        traceback.print_exc()
        try:
            desktop.screenshot("failure")
        except Exception:
            pass
        log = os.path.join(work, "lorvane.log")
        if os.path.exists(log):
            sys.stderr.write("--- lorvane.log (end) ---\n" + open(log).read()[-4000:])
        return 1
    finally:
        desktop.close()
    print(f"journey {name} passed; screenshots in {desktop.shots}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

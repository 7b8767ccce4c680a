#!/usr/bin/env python3
"""Journeys of the main window itself: where it opens on a small or scaled screen, and that it
comes back as it was left. Run as journeys.py is: `window_journeys.py LORVANE MEDIA WORK NAME`."""

import sys

import journeys
from desktop import JourneyFailure, wait_for


def frame_extents(desktop):
    """left, right, top, bottom of the window manager's frame around the window."""
    line = desktop.run(["xprop", "-id", desktop.window, "_NET_FRAME_EXTENTS"])
    values = line.partition("=")[2].split(",")
    return tuple(int(value) for value in values) if len(values) == 4 else (0, 0, 0, 0)


def assert_on_screen(desktop):
    """The whole window, frame and title bar included, lies on the screen."""
    x, y, width, height = desktop.geometry()
    left, right, top, bottom = frame_extents(desktop)
    screen_width, screen_height = desktop.screen
    inside = (x - left >= 0 and y - top >= 0 and x + width + right <= screen_width and
              y + height + bottom <= screen_height)
    if not inside:
        raise JourneyFailure(f"the window {width}x{height}+{x}+{y} (frame {left},{right},{top},"
                             f"{bottom}) leaves the {screen_width}x{screen_height} screen")


def close_window(desktop):
    """Alt+F4, as a user closes a window, and the program ends."""
    desktop.activate()
    desktop.key("alt+F4")
    wait_for("lorvane to end after its window closed", lambda: desktop.app.poll() is not None)
    desktop.app = None
    desktop.window = None


def double_click_title(desktop):
    """The window manager maximises (or gives back) a window whose title bar is double-clicked."""
    x, y, width, _ = desktop.geometry()
    top = frame_extents(desktop)[2]
    desktop.run(["xdotool", "mousemove", "--sync", str(x + width // 2), str(y - top // 2),
                 "click", "--repeat", "2", "--delay", "80", "1"])


def maximised(states):
    return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= states


def journey_scaled_screen(desktop):
    """At twice the scale on a 1920x1080 screen the first window fits on it with its edit
    button; a user's size and place come back at the next start."""
    desktop.start_app()
    wait_for("the window to be laid out", lambda: desktop.geometry()[2] > 200)
    assert_on_screen(desktop)
    picture = desktop.wait_for_calm("the first window")
    desktop.screenshot("scaled-first-start")
    # The bar's right end (where Edit is) is drawn inside the picture: light text on the bar.
    bar = picture.crop(picture.width - 160, 0, 160, 80)
    assert bar.share(lambda r, g, b: r > 150 and g > 150 and b > 150) > 0.005, "no Edit button"

    desktop.run(["xdotool", "windowsize", "--sync", desktop.window, "1300", "760"])
    desktop.run(["xdotool", "windowmove", "--sync", desktop.window, "200", "150"])
    left = wait_for("the window's new place", lambda: desktop.check_alive() and (
        desktop.geometry() if desktop.geometry()[2:] == (1300, 760) else None))
    close_window(desktop)
    desktop.start_app()
    wait_for("the window where it was left", lambda: abs(desktop.geometry()[0] - left[0]) <= 2 and
             abs(desktop.geometry()[1] - left[1]) <= 2 and desktop.geometry()[2:] == left[2:])
    assert_on_screen(desktop)


def journey_window_place(desktop):
    """Maximised on leaving, maximised at the next start; given back, the size it had before."""
    desktop.start_app()
    assert_on_screen(desktop)
    desktop.run(["xdotool", "windowsize", "--sync", desktop.window, "900", "600"])
    desktop.run(["xdotool", "windowmove", "--sync", desktop.window, "120", "90"])
    normal = wait_for("the window's new size", lambda: desktop.check_alive() and (
        desktop.geometry() if desktop.geometry()[2:] == (900, 600) else None))
    double_click_title(desktop)
    desktop.wait_for_state("a maximised window", maximised)
    close_window(desktop)

    desktop.start_app()
    desktop.wait_for_state("the window maximised again", maximised)
    desktop.wait_for_calm("the maximised window")
    desktop.screenshot("maximised-again")
    double_click_title(desktop)
    desktop.wait_for_state("the window given back", lambda states: not maximised(states))
    wait_for("the size and place it had before maximising",
             lambda: abs(desktop.geometry()[0] - normal[0]) <= 2 and
             abs(desktop.geometry()[1] - normal[1]) <= 2 and
             desktop.geometry()[2:] == normal[2:])

    # A window left where the screen no longer reaches comes back on the screen.
    desktop.run(["xdotool", "windowmove", "--sync", desktop.window, "1200", "700"])
    wait_for("the window moved mostly off the screen", lambda: desktop.geometry()[0] >= 1100)
    close_window(desktop)
    desktop.start_app()
    wait_for("the window on the screen again", lambda: desktop.geometry()[0] < 1100)
    assert_on_screen(desktop)


WINDOW_JOURNEYS = {
    "scaled_screen": journey_scaled_screen,
    "window_place": journey_window_place,
}

journeys.JOURNEYS.update(WINDOW_JOURNEYS)
journeys.DESKTOP_OPTIONS["scaled_screen"] = {
    "screen": (1920, 1080), "environment": {"QT_SCALE_FACTOR": "2"}}

if __name__ == "__main__":
    sys.exit(journeys.main())

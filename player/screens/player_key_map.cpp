#include "player/screens/player_key_map.h"

#include <QtCore/qnamespace.h>

#include "player/screens/screen_text.h"

namespace lorvane {
namespace {

const char* const kHelpText =
    QT_TRANSLATE_NOOP("Lorvane",
                      "<table cellspacing=6>"
                      "<tr><td><b>Space</b></td><td>Play or pause</td></tr>"
                      "<tr><td><b>Left / Right</b></td><td>10 seconds back / on</td></tr>"
                      "<tr><td><b>Up / Down</b></td><td>Volume up / down</td></tr>"
                      "<tr><td><b>M</b></td><td>Mute or sound again</td></tr>"
                      "<tr><td><b>Page Up / Page Down</b></td><td>Previous / next</td></tr>"
                      "<tr><td><b>F</b></td><td>Fill or fit the video</td></tr>"
                      "<tr><td><b>F11 / double click</b></td><td>Full screen</td></tr>"
                      "<tr><td><b>A</b></td><td>Audio track</td></tr>"
                      "<tr><td><b>S</b></td><td>Subtitles</td></tr>"
                      "<tr><td><b>Ctrl+S / Ctrl+Shift+S</b></td><td>Save the picture as shown / "
                      "the frame at its own size</td></tr>"
                      "<tr><td><b>C</b></td><td>Chapters or CUE tracks</td></tr>"
                      "<tr><td><b>E</b></td><td>Equalizer</td></tr>"
                      "<tr><td><b>L</b></td><td>Playlist</td></tr>"
                      "<tr><td><b>R / Z</b></td><td>Repeat / shuffle</td></tr>"
                      "<tr><td><b>Tab / Return</b></td><td>Move through the controls / press "
                      "one</td></tr>"
                      "<tr><td><b>Escape</b></td><td>Leave full screen, then back</td></tr>"
                      "<tr><td><b>?</b></td><td>This help</td></tr>"
                      "</table>");
}  // namespace

PlayerKey playerKey(int key) {
    switch (key) {
        case Qt::Key_Space:
            return {PlayerKey::PressButton, "playPauseButton"};
        case Qt::Key_Left:
            return {PlayerKey::Rewind};
        case Qt::Key_Right:
            return {PlayerKey::Forward};
        case Qt::Key_Up:
            return {PlayerKey::VolumeUp};
        case Qt::Key_Down:
            return {PlayerKey::VolumeDown};
        case Qt::Key_M:
            return {PlayerKey::Mute};
        case Qt::Key_PageUp:
            return {PlayerKey::PressButton, "prevTrackButton"};
        case Qt::Key_PageDown:
            return {PlayerKey::PressButton, "nextTrackButton"};
        case Qt::Key_F:
            return {PlayerKey::PressButton, "fullscreenButton"};
        case Qt::Key_F11:
            return {PlayerKey::FullScreen};
        case Qt::Key_Escape:
            return {PlayerKey::Back};
        case Qt::Key_A:
            return {PlayerKey::PressButton, "audioTrackButton"};
        case Qt::Key_S:
            return {PlayerKey::PressButton, "subtitlesButton"};
        case Qt::Key_C:
            return {PlayerKey::PressButton, "selectTrackButton"};
        case Qt::Key_E:
            return {PlayerKey::PressButton, "equalizerButton"};
        case Qt::Key_L:
            return {PlayerKey::PressButton, "trackListButton"};
        case Qt::Key_R:
            return {PlayerKey::PressButton, "repeatButton"};
        case Qt::Key_Z:
            return {PlayerKey::PressButton, "randomButton"};
        case Qt::Key_Question:
            return {PlayerKey::Help};
        default:
            return {};
    }
}

QString playerKeysHelp() {
    return screenText(kHelpText);
}

}  // namespace lorvane

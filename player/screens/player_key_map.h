#pragma once

#include <QtCore/qnamespace.h>
#include <QString>

namespace lorvane {

// What a key does on the player screen. Most press one of the overlay's buttons, so that a key
// does nothing while its button is disabled or hidden.
struct PlayerKey {
    enum Action {
        None,
        PressButton,
        Rewind,
        Forward,
        VolumeUp,
        VolumeDown,
        Mute,
        FullScreen,
        Back,
        Help
    };
    Action action = None;
    const char* button = nullptr;  // the button's object name, for PressButton
};

// The action of a Qt key code.
PlayerKey playerKey(int key);

// How far (percent of the picture's height) Ctrl+R moves the subtitles up (negative) and Ctrl+T
// moves them down; 0 for any other key. R and T alone stay repeat and the rest of the map.
int subtitlePositionStep(int key, Qt::KeyboardModifiers modifiers);

// The keys as the help overlay lists them (rich text).
QString playerKeysHelp();

}  // namespace lorvane

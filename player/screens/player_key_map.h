#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include <QKeyCombination>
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
        Help,
        Info,
        Slower,
        Faster,
        NormalSpeed,
        AudioEarlier,
        AudioLater,
        SubtitlesEarlier,
        SubtitlesLater,
        NextPicture,
        PreviousPicture,
        Loop,
        SubtitlesUp,
        SubtitlesDown,
        Screenshot
    };
    Action action = None;
    const char* button = nullptr;  // the button's object name, for PressButton
};

// One thing a person can do with a key: the name a keys file uses for it, what it does, its
// default keys (portable key text, several separated by "; ") and the help overlay's line.
struct PlayerAction {
    const char* name;
    PlayerKey key;
    const char* defaultKeys;
    const char* help;  // translated in the "Lorvane" context
};

// Every action, in the order the help lists them.
std::span<const PlayerAction> playerActions();

// The keys in force: the defaults, or those a keys file gave.
class PlayerKeyMap {
  public:
    // The default keys of every action.
    PlayerKeyMap();

    // Reads a keys file: one `ACTION KEY` a line (`faster Ctrl+Up`), blank lines and lines that
    // start with # left out. The keys a file gives an action replace its default ones, and a key
    // it binds is taken from any other action. A line that names no action or no key is named on
    // `errors` and ignored. A missing file changes nothing.
    void load(const std::string& path, std::ostream& errors);

    // The action of a key press. Shift and the keypad do not count: they are in the key code
    // already ('?', '+').
    PlayerKey find(int key, Qt::KeyboardModifiers modifiers) const;
    // The keys of the action called `name`, as the help shows them; empty when it has none.
    QString keysOf(const char* name) const;

    // The map every player screen uses: the defaults and the keys file `keys` in the
    // configuration folder (~/.config/lorvane), read once at the first use.
    static PlayerKeyMap& current();

  private:
    struct Binding {
        QKeyCombination combination;
        const PlayerAction* action;
    };
    std::vector<Binding> bindings_;
};

// The action of a Qt key code, by the keys in force.
PlayerKey playerKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The keys in force as the help overlay lists them (rich text).
QString playerKeysHelp();

}  // namespace lorvane

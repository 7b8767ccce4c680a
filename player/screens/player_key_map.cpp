/*
 * Translates key presses into player actions and writes the help that lists them. The constructor
 * binds the default keys of a static table, load lets a user's key file replace them action by
 * action, and find looks a press up in the result. One shared map, filled on first use, serves
 * playerKey and the help, so both follow the same bindings. The bindings hold pointers into the
 * table, which lasts as long as the program.
 */
#include "player/screens/player_key_map.h"

#include <array>
#include <fstream>
#include <iostream>
#include <set>

#include <QtCore/qnamespace.h>
#include <QDir>
#include <QKeySequence>
#include <QList>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include "player/screens/screen_text.h"

namespace lorvane {
namespace {

// An entry holds the name used in the key file, the key with the button it presses if any, the
// default keys and the help text. Names must be unique and free of spaces, since load cuts a line
// at the first space. Several default keys are separated by a semicolon. The help texts are just
// marked for translation here and translated when shown, in the order of this table.
constexpr auto kActions = std::to_array<PlayerAction>({
    {"play-pause",
     {PlayerKey::PressButton, "playPauseButton"},
     "Space",
     QT_TRANSLATE_NOOP("Lorvane", "Play or pause")},
    {"rewind", {PlayerKey::Rewind}, "Left", QT_TRANSLATE_NOOP("Lorvane", "10 seconds back")},
    {"forward", {PlayerKey::Forward}, "Right", QT_TRANSLATE_NOOP("Lorvane", "10 seconds on")},
    {"volume-up", {PlayerKey::VolumeUp}, "Up", QT_TRANSLATE_NOOP("Lorvane", "Volume up")},
    {"volume-down", {PlayerKey::VolumeDown}, "Down", QT_TRANSLATE_NOOP("Lorvane", "Volume down")},
    {"mute", {PlayerKey::Mute}, "M", QT_TRANSLATE_NOOP("Lorvane", "Mute or sound again")},
    {"slower", {PlayerKey::Slower}, "[", QT_TRANSLATE_NOOP("Lorvane", "Slower by 10 %")},
    {"faster", {PlayerKey::Faster}, "]", QT_TRANSLATE_NOOP("Lorvane", "Faster by 10 %")},
    {"normal-speed",
     {PlayerKey::NormalSpeed},
     "Backspace",
     QT_TRANSLATE_NOOP("Lorvane", "Normal speed")},
    {"audio-later",
     {PlayerKey::AudioLater},
     "Ctrl++; Ctrl+=",
     QT_TRANSLATE_NOOP("Lorvane", "Sound 50 ms later")},
    {"audio-earlier",
     {PlayerKey::AudioEarlier},
     "Ctrl+-",
     QT_TRANSLATE_NOOP("Lorvane", "Sound 50 ms earlier")},
    {"subtitles-earlier",
     {PlayerKey::SubtitlesEarlier},
     "Ctrl+Z",
     QT_TRANSLATE_NOOP("Lorvane", "Subtitles 100 ms earlier")},
    {"subtitles-later",
     {PlayerKey::SubtitlesLater},
     "Ctrl+X",
     QT_TRANSLATE_NOOP("Lorvane", "Subtitles 100 ms later")},
    {"subtitles-up",
     {PlayerKey::SubtitlesUp},
     "Ctrl+R",
     QT_TRANSLATE_NOOP("Lorvane", "Subtitles up")},
    {"subtitles-down",
     {PlayerKey::SubtitlesDown},
     "Ctrl+T",
     QT_TRANSLATE_NOOP("Lorvane", "Subtitles down")},
    {"next-picture",
     {PlayerKey::NextPicture},
     ".",
     QT_TRANSLATE_NOOP("Lorvane", "Next picture, while paused")},
    {"previous-picture",
     {PlayerKey::PreviousPicture},
     ",",
     QT_TRANSLATE_NOOP("Lorvane", "Previous picture, while paused")},
    {"ab-loop",
     {PlayerKey::Loop},
     "Ctrl+L",
     QT_TRANSLATE_NOOP("Lorvane", "Loop: set A, set B, clear")},
    {"previous",
     {PlayerKey::PressButton, "prevTrackButton"},
     "PgUp",
     QT_TRANSLATE_NOOP("Lorvane", "Previous")},
    {"next",
     {PlayerKey::PressButton, "nextTrackButton"},
     "PgDown",
     QT_TRANSLATE_NOOP("Lorvane", "Next")},
    {"fill",
     {PlayerKey::PressButton, "fillButton"},
     "F",
     QT_TRANSLATE_NOOP("Lorvane", "Fill or fit the video")},
    {"full-screen",
     {PlayerKey::FullScreen},
     "F11",
     QT_TRANSLATE_NOOP("Lorvane", "Full screen (or a double click)")},
    {"screenshot",
     {PlayerKey::Screenshot},
     "Ctrl+S",
     QT_TRANSLATE_NOOP("Lorvane",
                       "Save the picture as shown (with Shift: the frame at its own size)")},
    {"audio-track",
     {PlayerKey::PressButton, "audioTrackButton"},
     "A",
     QT_TRANSLATE_NOOP("Lorvane", "Audio track")},
    {"subtitles",
     {PlayerKey::PressButton, "subtitlesButton"},
     "S",
     QT_TRANSLATE_NOOP("Lorvane", "Subtitles")},
    {"chapters",
     {PlayerKey::PressButton, "selectTrackButton"},
     "C",
     QT_TRANSLATE_NOOP("Lorvane", "Chapters or CUE tracks")},
    {"equalizer",
     {PlayerKey::PressButton, "equalizerButton"},
     "E",
     QT_TRANSLATE_NOOP("Lorvane", "Equalizer")},
    {"playlist",
     {PlayerKey::PressButton, "trackListButton"},
     "L",
     QT_TRANSLATE_NOOP("Lorvane", "Playlist")},
    {"repeat",
     {PlayerKey::PressButton, "repeatButton"},
     "R",
     QT_TRANSLATE_NOOP("Lorvane", "Repeat")},
    {"shuffle",
     {PlayerKey::PressButton, "randomButton"},
     "Z",
     QT_TRANSLATE_NOOP("Lorvane", "Shuffle")},
    {"back",
     {PlayerKey::Back},
     "Esc",
     QT_TRANSLATE_NOOP("Lorvane", "Leave the help or full screen, then back")},
    {"help", {PlayerKey::Help}, "?", QT_TRANSLATE_NOOP("Lorvane", "This help")},
    {"info", {PlayerKey::Info}, "I", QT_TRANSLATE_NOOP("Lorvane", "How is this playing?")},
});

// Focus keys belong to the widgets, not to the map; the help names them all the same.
const char* const kFocusHelp =
    QT_TRANSLATE_NOOP("Lorvane", "Move through the controls / press one");

// Shift and the keypad flag do not count in a lookup: "?" is found although many layouts need
// Shift to type it, and a digit or sign works from the keypad too.
constexpr Qt::KeyboardModifiers kCountedModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

QString cell(const QString& keys, const QString& help) {
    // Escaped because a key or a text may contain characters that rich text reads as markup.
    return "<td><b>" + keys.toHtmlEscaped() + "</b></td><td>" + help.toHtmlEscaped() + "</td>";
}

}  // namespace

std::span<const PlayerAction> playerActions() {
    return kActions;
}

PlayerKeyMap::PlayerKeyMap() {
    for (const PlayerAction& action : kActions) {
        // Splits a list such as "Ctrl++; Ctrl+=" into two sequences, so one action gets two
        // bindings.
        const auto sequences =
            QKeySequence::listFromString(QString::fromLatin1(action.defaultKeys));
        for (const QKeySequence& sequence : sequences) {
            if (!sequence.isEmpty()) {
                bindings_.push_back({sequence[0], &action});
            }
        }
    }
}

void PlayerKeyMap::load(const std::string& path, std::ostream& errors) {
    // A file that cannot be opened yields no lines, and the defaults stay without a message.
    std::ifstream file(path);
    std::string line;
    // The actions whose earlier keys have already been dropped in this load.
    std::set<const PlayerAction*> replaced;
    for (int number = 1; std::getline(file, line); ++number) {
        const QString text = QString::fromStdString(line).trimmed();
        if (text.isEmpty() || text.startsWith('#')) {
            continue;
        }
        // The first word is the action, the rest the key: "next   Ctrl+N" gives "next" and
        // "Ctrl+N".
        const QString name = text.section(QRegularExpression("\\s+"), 0, 0);
        const QString keyText = text.section(QRegularExpression("\\s+"), 1).trimmed();
        const PlayerAction* action = nullptr;
        for (const PlayerAction& each : kActions) {
            if (name == QLatin1String(each.name)) {
                action = &each;
            }
        }
        // Portable text, so the file uses the same key names under every interface language.
        const QKeySequence sequence = QKeySequence::fromString(keyText, QKeySequence::PortableText);
        // A line needs a known action and exactly one key combination; a chord of two such as
        // "Ctrl+K, Ctrl+C" is refused. The count is tested before the first element is read. A
        // refused line is reported with its number and changes no binding.
        if (!action || keyText.isEmpty() || sequence.isEmpty() || sequence.count() != 1 ||
            sequence[0].key() == Qt::Key_unknown) {
            errors << path << ":" << number << ": " << (action ? "no key in" : "no action named in")
                   << " \"" << line << "\"; ignored" << std::endl;
            continue;
        }
        // The file's keys of an action stand instead of its defaults, and a key has one action.
        if (replaced.insert(action).second) {
            std::erase_if(bindings_,
                          [&](const Binding& binding) { return binding.action == action; });
        }
        // The later line wins a key. "mute Space" takes Space from play-pause, which then has no
        // key unless the file gives it another.
        std::erase_if(bindings_,
                      [&](const Binding& binding) { return binding.combination == sequence[0]; });
        bindings_.push_back({sequence[0], action});
    }
}

PlayerKey PlayerKeyMap::find(int key, Qt::KeyboardModifiers modifiers) const {
    // The pressed and the bound combination are reduced to the same modifiers before they are
    // compared.
    const QKeyCombination pressed(modifiers & kCountedModifiers, static_cast<Qt::Key>(key));
    for (const Binding& binding : bindings_) {
        const QKeyCombination bound(binding.combination.keyboardModifiers() & kCountedModifiers,
                                    binding.combination.key());
        if (bound == pressed) {
            return binding.action->key;
        }
    }
    // No binding matched: an empty PlayerKey goes back, and it is up to the caller to treat it as
    // no action.
    return {};
}

QString PlayerKeyMap::keysOf(const char* name) const {
    QStringList keys;
    for (const Binding& binding : bindings_) {
        // The string view makes this a comparison of the characters; two char pointers would be
        // compared by address.
        if (std::string_view(binding.action->name) == name) {
            // Native text, as the platform writes its shortcuts, unlike the portable names of the
            // key file.
            keys << QKeySequence(binding.combination).toString(QKeySequence::NativeText);
        }
    }
    return keys.join(" / ");
}

PlayerKeyMap& PlayerKeyMap::current() {
    // Built once, at the first call, and kept until the program ends, so an edited key file takes
    // effect at the next start. Refused lines are reported on the error stream.
    static PlayerKeyMap map = [] {
        PlayerKeyMap keys;
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        keys.load(QDir(folder).filePath("lorvane/keys").toStdString(), std::cerr);
        return keys;
    }();
    return map;
}

PlayerKey playerKey(int key, Qt::KeyboardModifiers modifiers) {
    return PlayerKeyMap::current().find(key, modifiers);
}

// Two actions to a row keep the overlay short enough for a small window.
QString playerKeysHelp() {
    const PlayerKeyMap& map = PlayerKeyMap::current();
    QStringList cells;
    for (const PlayerAction& action : kActions) {
        const QString keys = map.keysOf(action.name);
        // An action that lost its keys to others in the file is left out of the help.
        if (!keys.isEmpty()) {
            cells << cell(keys, screenText(action.help));
        }
    }
    // Added whatever the map holds, as these keys are not in the table.
    cells << cell(QStringLiteral("Tab / Return"), screenText(kFocusHelp));
    QString text = "<table cellspacing=6>";
    // Takes two entries at a time; with an odd number the last row has one. Five entries make rows
    // of two, two and one.
    for (int i = 0; i < cells.size(); i += 2) {
        text += "<tr>" + cells[i] + (i + 1 < cells.size() ? cells[i + 1] : QString()) + "</tr>";
    }
    return text + "</table>";
}

}  // namespace lorvane

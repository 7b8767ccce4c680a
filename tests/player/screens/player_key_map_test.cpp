// The player's keys as one table: the handler and the help read the same rows.
#include "player/screens/player_key_map.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <QKeySequence>
#include <QList>

namespace lorvane {
namespace {

// Looks keys up in the player's key table and checks which action or button comes back, first with
// the built-in keys and then with a map loaded from a text file. The table is walked from both
// ends: chosen key presses are looked up, and each listed action is traced from its default keys
// back to itself. The last test writes a file of good and bad lines, loads it into a map of its
// own and reads the effect through lookups, the key text and the error stream.
struct KeyCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    PlayerKey::Action action;
    const char* button;
};

TEST(PlayerKeyMapTest, KeysFindTheirActionsWithOnlyTheModifiersThatCount) {
    // Shift does not count for the question mark, nor the keypad flag for an arrow, but Control
    // does: with it, Space finds nothing.
    const KeyCase cases[] = {
        {Qt::Key_Space, Qt::NoModifier, PlayerKey::PressButton, "playPauseButton"},
        {Qt::Key_Question, Qt::ShiftModifier, PlayerKey::Help, nullptr},
        {Qt::Key_Up, Qt::KeypadModifier, PlayerKey::VolumeUp, nullptr},
        {Qt::Key_F, Qt::NoModifier, PlayerKey::PressButton, "fillButton"},
        {Qt::Key_F11, Qt::NoModifier, PlayerKey::FullScreen, nullptr},
        {Qt::Key_Escape, Qt::NoModifier, PlayerKey::Back, nullptr},
        {Qt::Key_Space, Qt::ControlModifier, PlayerKey::None, nullptr},
        {Qt::Key_Q, Qt::NoModifier, PlayerKey::None, nullptr},
    };
    for (const KeyCase& c : cases) {
        const PlayerKey found = playerKey(c.key, c.modifiers);
        EXPECT_EQ(found.action, c.action) << QKeySequence(c.key).toString().toStdString();
        // A row without a button holds null, compared here as empty text.
        EXPECT_STREQ(found.button ? found.button : "", c.button ? c.button : "");
    }
}

TEST(PlayerKeyMapTest, EveryActionHasAUniqueNameItsKeysAndALineInTheHelp) {
    std::set<std::string> names;
    const QString help = playerKeysHelp();
    for (const PlayerAction& action : playerActions()) {
        // The insert reports false for a name already in the set. Names must differ because a keys
        // file refers to actions by them.
        EXPECT_TRUE(names.insert(action.name).second) << action.name;
        const auto sequences = QKeySequence::listFromString(action.defaultKeys);
        // Without this check an action with no readable keys would skip the loop below and pass.
        ASSERT_FALSE(sequences.isEmpty()) << action.name;
        for (const QKeySequence& sequence : sequences) {
            const QKeyCombination combination = sequence[0];
            const PlayerKey found = playerKey(combination.key(), combination.keyboardModifiers());
            EXPECT_EQ(found.action, action.key.action) << action.name;
            // This compares pointers, not text, so the lookup has to return the very string of the
            // action's row.
            EXPECT_EQ(found.button, action.key.button) << action.name;
        }
        // The help is HTML, so an ampersand in a row's text appears there as an entity.
        EXPECT_TRUE(help.contains(QString(action.help).toHtmlEscaped())) << action.name;
    }
}

// A keys file rebinds actions; what it gets wrong is named and left out, and the help shows the
// keys in force.
TEST(PlayerKeyMapTest, AKeysFileRebindsAndNamesItsBadLines) {
    const std::string path = testing::TempDir() + "/player-keys";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the load. Comment and blank lines count as lines, which puts the three bad ones at 7,
    // 8 and 9.
    std::ofstream(path) << "# my keys\n"
                           "faster Ctrl+Up\n"
                           "faster   Alt+F\n"
                           "\n"
                           "mute N\n"
                           "equalizer M\n"
                           "louder X\n"
                           "slower\n"
                           "rewind Ctrl+Nothing\n";
    PlayerKeyMap map;
    std::ostringstream errors;
    map.load(path, errors);

    // Two lines for one action add up, while together they replace its default key.
    EXPECT_EQ(map.find(Qt::Key_Up, Qt::ControlModifier).action, PlayerKey::Faster);
    EXPECT_EQ(map.find(Qt::Key_F, Qt::AltModifier).action, PlayerKey::Faster);
    EXPECT_EQ(map.find(Qt::Key_BracketRight, Qt::NoModifier).action, PlayerKey::None)
        << "the default is replaced";
    EXPECT_EQ(map.find(Qt::Key_N, Qt::NoModifier).action, PlayerKey::Mute);
    const PlayerKey m = map.find(Qt::Key_M, Qt::NoModifier);
    EXPECT_STREQ(m.button ? m.button : "", "equalizerButton") << "M went to the equalizer";
    EXPECT_EQ(map.find(Qt::Key_E, Qt::NoModifier).action, PlayerKey::None);
    EXPECT_EQ(map.find(Qt::Key_BracketLeft, Qt::NoModifier).action, PlayerKey::Slower)
        << "a bad line changes nothing";
    EXPECT_EQ(map.find(Qt::Key_Left, Qt::NoModifier).action, PlayerKey::Rewind);
    // The keys are joined in file order. Their native text differs between platforms, so the
    // expected string is built by Qt too.
    EXPECT_EQ(map.keysOf("faster").toStdString(), QKeySequence(Qt::ControlModifier | Qt::Key_Up)
                                                          .toString(QKeySequence::NativeText)
                                                          .toStdString() +
                                                      " / " +
                                                      QKeySequence(Qt::AltModifier | Qt::Key_F)
                                                          .toString(QKeySequence::NativeText)
                                                          .toStdString());

    const std::string said = errors.str();
    for (const char* line : {":7: ", ":8: ", ":9: "}) {
        EXPECT_NE(said.find(path + line), std::string::npos) << line << " in " << said;
    }
    // One line of output for each bad line, so the good ones, the comment and the blank line
    // caused none.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;

    PlayerKeyMap untouched;
    untouched.load(path + ".missing", errors);
    // A file that is not there leaves the defaults in force.
    EXPECT_EQ(untouched.find(Qt::Key_BracketRight, Qt::NoModifier).action, PlayerKey::Faster);
}

}  // namespace
}  // namespace lorvane

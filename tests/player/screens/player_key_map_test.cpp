// The player's keys as one table: the handler and the help read the same rows.
#include "player/screens/player_key_map.h"

#include <set>
#include <string>

#include <gtest/gtest.h>
#include <QKeySequence>
#include <QList>

namespace lorvane {
namespace {

struct KeyCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    PlayerKey::Action action;
    const char* button;
};

TEST(PlayerKeyMapTest, KeysFindTheirActionsWithOnlyTheModifiersThatCount) {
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
        EXPECT_STREQ(found.button ? found.button : "", c.button ? c.button : "");
    }
}

TEST(PlayerKeyMapTest, EveryActionHasAUniqueNameItsKeysAndALineInTheHelp) {
    std::set<std::string> names;
    const QString help = playerKeysHelp();
    for (const PlayerAction& action : playerActions()) {
        EXPECT_TRUE(names.insert(action.name).second) << action.name;
        const auto sequences = QKeySequence::listFromString(action.defaultKeys);
        ASSERT_FALSE(sequences.isEmpty()) << action.name;
        for (const QKeySequence& sequence : sequences) {
            const QKeyCombination combination = sequence[0];
            const PlayerKey found = playerKey(combination.key(), combination.keyboardModifiers());
            EXPECT_EQ(found.action, action.key.action) << action.name;
            EXPECT_EQ(found.button, action.key.button) << action.name;
        }
        EXPECT_TRUE(help.contains(QString(action.help).toHtmlEscaped())) << action.name;
    }
}

}  // namespace
}  // namespace lorvane

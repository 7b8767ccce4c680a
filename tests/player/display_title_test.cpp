#include "player/display_title.h"

#include <gtest/gtest.h>

#include "player/player_session.h"

namespace lorvane {
namespace {

struct TitleCase {
    std::optional<std::string> title;
    std::string filename;
    const char* shown;
};

// The player, the remote control, the playlist pane and the window all name an item this way.
TEST(DisplayTitleTest, TitleElseFileNameWithoutStreamExtension) {
    const TitleCase cases[] = {
        {"Song", "/music/a.mp3", "Song"},
        {"", "/music/a.mp3", "a.mp3"},
        {std::nullopt, "/music/a.mp3", "a.mp3"},
        {std::nullopt, "/streams/Radio One.stream", "Radio One"},
        {std::nullopt, "/streams/Radio.stream.mp3", "Radio.stream.mp3"},
        {std::nullopt, "/streams/.stream", ".stream"},
        {std::nullopt, "http://host/live/radio", "radio"},
        {std::nullopt, "plain.stream", "plain"},
    };
    for (const TitleCase& test : cases) {
        MediaFile file;
        file.title = test.title;
        file.filename = test.filename;
        EXPECT_EQ(displayTitle(file).toStdString(), test.shown) << test.filename;
    }
}

// A stream that cannot be loaded is named as its row names it, not by its file.
TEST(DisplayTitleTest, LoadFailureNamesStreamWithoutExtension) {
    EXPECT_EQ(PlayerSession::loadFailureText("/streams/Radio One.stream"),
              "Unable to load media file \"Radio One\"");
    EXPECT_EQ(PlayerSession::loadFailureText("/music/a.mp3"),
              "Unable to load media file \"a.mp3\"");
}

}  // namespace
}  // namespace lorvane

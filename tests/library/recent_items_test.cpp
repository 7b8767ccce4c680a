/*
 * Runs the recent list against a real file in a scratch folder. One object fills the list past its
 * limit, then others built on the same path must read back what the file holds. The file is
 * removed first, so entries of an earlier run cannot count.
 */
#include "library/recent_items.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_media.h"

namespace lorvane {
namespace {

using Keys = std::vector<std::string>;

TEST(RecentItemsTest, NewestFirstOnceEachAtMostTwentyAndKeptAcrossRuns) {
    const std::string file = (test::scratchFolder("recent-items") / "Recent").string();
    std::filesystem::remove(file);
    {
        RecentItems recent(file);
        EXPECT_TRUE(recent.items().empty());
        recent.add("/music/a.mp3");
        recent.add("http://example.com/live.m3u8");
        recent.add("/music/a.mp3");  // played again: to the front, not twice
        EXPECT_EQ(recent.items(), (Keys{"/music/a.mp3", "http://example.com/live.m3u8"}));
        // Both are refused: the file holds one item per line, so neither could be read back as it
        // was.
        recent.add("with\nline break.mp3");
        recent.add("");
        EXPECT_EQ(recent.items().size(), 2u);
        // Items 0 to 24 follow two others. Twenty stay: the newest is 24, the oldest 24 - 19 = 5.
        for (int i = 0; i < 25; ++i) {
            recent.add("/films/" + std::to_string(i) + ".mkv");
        }
        ASSERT_EQ(recent.items().size(), RecentItems::kLimit);
        EXPECT_EQ(recent.items().front(), "/films/24.mkv");
        EXPECT_EQ(recent.items().back(), "/films/5.mkv");
    }
    // Another run reads what the last one wrote; a file edited by hand loses its doubles.
    RecentItems again(file);
    EXPECT_EQ(again.items().size(), RecentItems::kLimit);
    EXPECT_EQ(again.items().front(), "/films/24.mkv");
    std::ofstream(file, std::ios::trunc) << "/x.mp3\n\n/x.mp3\n/y.mp3\n";
    EXPECT_EQ(RecentItems(file).items(), (Keys{"/x.mp3", "/y.mp3"}));

    again.clear();
    EXPECT_TRUE(again.items().empty());
    EXPECT_TRUE(RecentItems(file).items().empty());
}

}  // namespace
}  // namespace lorvane

#include "engine/subtitle_slot.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/eventually.h"

namespace lorvane {
namespace {

// A poster thread offering the entries one after another, as the subtitle decoder does.
struct Poster {
    struct Entry {
        int64_t start;
        int64_t duration;
        std::string text;
    };
    Poster(SubtitleSlot& slot, std::vector<Entry> entries)
        : thread([this, &slot, entries] {
              for (const auto& entry : entries) {
                  slot.post(entry.start, entry.duration, entry.text);
                  ++returned;
              }
          }) {}
    ~Poster() { thread.join(); }
    std::atomic<int> returned = 0;  // posts that came back: taken, expired or aborted
    std::thread thread;
};

// Takes at `now` until something is shown or the time-out passes.
bool takeEventually(SubtitleSlot& slot, int64_t now, int64_t& hide, std::string& text) {
    return test::eventually([&] { return slot.take(now, hide, text); });
}

TEST(SubtitleSlotTest, EachEntryIsShownWithItsOwnText) {
    SubtitleSlot slot;
    Poster poster(slot, {{0, 1'000, "at zero"}, {2'000, 500, "second"}, {3'000, 100, "third"}});
    int64_t hide = 0;
    std::string text;
    // An entry that starts at exactly 0 is an entry like any other.
    ASSERT_TRUE(takeEventually(slot, 0, hide, text));
    EXPECT_EQ(text, "at zero");
    EXPECT_EQ(hide, 1'000);
    // Not yet due: stays in the slot, and the poster cannot overwrite it with the next one.
    ASSERT_TRUE(test::eventually([&] {
        std::string early;
        int64_t unused = 0;
        return !slot.take(1'999, unused, early) && early.empty();
    }));
    ASSERT_TRUE(takeEventually(slot, 2'000, hide, text));
    EXPECT_EQ(text, "second");
    EXPECT_EQ(hide, 2'500);
    // Expired unseen: taken without being shown, and the poster moves on.
    int64_t unchanged = 7;
    std::string none;
    ASSERT_TRUE(test::eventually([&] {
        EXPECT_FALSE(slot.take(3'500, unchanged, none));
        return poster.returned == 3;
    }));
    EXPECT_EQ(unchanged, 7);
    EXPECT_TRUE(none.empty());
}

TEST(SubtitleSlotTest, AbortReleasesThePosterAndRefusesNewEntries) {
    SubtitleSlot slot;
    bool handled = true;
    std::thread poster([&] { handled = slot.post(5'000, 100, "never"); });
    // The entry is there but not due.
    ASSERT_TRUE(test::eventually([&] {
        std::string text;
        int64_t hide = 0;
        slot.take(0, hide, text);
        return text.empty();
    }));
    slot.abort();
    poster.join();
    EXPECT_FALSE(handled);
    // The withdrawn entry is not shown even before the reset, so a poster offering it again
    // after the reset does not show it twice.
    std::string text;
    int64_t hide = 0;
    EXPECT_FALSE(slot.take(10'000, hide, text));
    EXPECT_FALSE(slot.post(1, 1, "refused"));  // returns at once
    slot.reset();
    EXPECT_FALSE(slot.take(10'000, hide, text));
}

}  // namespace
}  // namespace lorvane

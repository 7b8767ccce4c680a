#include "text/natural_order.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace lorvane {
namespace {

// Sorts `names` on a thread of its own, whose collator follows `locale`.
std::vector<std::string> sortedIn(const char* locale, std::vector<std::string> names) {
    setenv("LC_ALL", locale, 1);
    std::thread([&] {
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
    }).join();
    unsetenv("LC_ALL");
    return names;
}

struct Order {
    const char* locale;
    std::vector<std::string> expected;  // in order; the test sorts a shuffled copy
};

class NaturalOrderTest : public testing::TestWithParam<Order> {};

TEST_P(NaturalOrderTest, SortsAsPeopleRead) {
    const Order& order = GetParam();
    std::vector<std::string> names = order.expected;
    std::reverse(names.begin(), names.end());
    std::rotate(names.begin(), names.begin() + names.size() / 3, names.end());
    EXPECT_EQ(sortedIn(order.locale, names), order.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, NaturalOrderTest,
    testing::Values(
        // Numbers by their value, wherever they stand in the name.
        Order{"en_US.UTF-8",
              {"Episode 1.mkv", "Episode 2.mkv", "Episode 9.mkv", "Episode 10.mkv",
               "Episode 11.mkv", "Episode 12.mkv", "Episode 100.mkv"}},
        Order{"C",
              {"01 Intro.mp3", "2 Song.mp3", "10 Song.mp3", "S01E02.mkv", "S01E10.mkv",
               "S02E01.mkv"}},
        // Case and accents go with their letters, not after Z.
        Order{"fr_FR.UTF-8",
              {"abricot", "Cerise", "cœur", "eau", "Éclair", "école", "élan", "Zèbre"}},
        // The locale's own alphabet: German puts ö with o, Swedish after z.
        Order{"de_DE.UTF-8", {"Oase", "Öl", "Ost", "Zebra"}},
        Order{"sv_SE.UTF-8", {"Oase", "Ost", "Zebra", "Öl"}}),
    [](const testing::TestParamInfo<Order>& info) {
        std::string name = info.param.locale;
        name.erase(
            std::remove_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }),
            name.end());
        return name + std::to_string(info.index);
    });

// Names the collation holds equal still have one order, so that sorting is stable across runs.
TEST(NaturalOrder, DifferentNamesAreNeverEqual) {
    EXPECT_NE(compareNaturally("Track 1", "Track 01"), 0);
    EXPECT_EQ(compareNaturally("Track 1", "Track 01"), -compareNaturally("Track 01", "Track 1"));
    EXPECT_EQ(compareNaturally("same", "same"), 0);
    // Bytes that are no UTF-8 (a name from another system) still compare.
    EXPECT_NE(compareNaturally("caf\xe9", "cafe"), 0);
}

}  // namespace
}  // namespace lorvane

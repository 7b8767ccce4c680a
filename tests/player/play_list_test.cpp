#include "player/play_list.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace lorvane {
namespace {

using Files = std::vector<std::shared_ptr<MediaFile>>;

Files makeFiles(std::initializer_list<const char*> names) {
    Files files;
    for (const char* name : names) {
        auto file = std::make_shared<MediaFile>();
        file->filename = std::string("/music/") + name;
        files.push_back(file);
    }
    return files;
}

std::string names(const Files& files) {
    std::string text;
    for (const auto& file : files) {
        text += file ? file->filename.substr(7) : "-";
    }
    return text;
}

// Steps `count` times in one direction and names what each step gave ("-" for none).
std::string walk(PlayList& list, bool forward, int count) {
    Files steps;
    for (int i = 0; i < count; ++i) {
        steps.push_back(list.getItem(forward));
    }
    return names(steps);
}

PlayList::FileExists everyFileExists() {
    return [](const std::string&) { return true; };
}

struct StepCase {
    int repeatMode;
    int current;  // index into a, b, c, d
    bool forward;
    const char* steps;
};

TEST(PlayListTest, SteppingInEveryRepeatMode) {
    const StepCase cases[] = {
        {PlayList::RepeatNone, 0, false, "---"}, {PlayList::RepeatNone, 3, true, "---"},
        {PlayList::RepeatNone, 1, true, "cd--"}, {PlayList::RepeatNone, 2, false, "ba--"},
        {PlayList::RepeatAll, 3, true, "abcda"}, {PlayList::RepeatAll, 0, false, "dcbad"},
        {PlayList::RepeatOne, 2, true, "ccc"},   {PlayList::RepeatOne, 2, false, "ccc"},
    };
    for (const auto& c : cases) {
        const Files files = makeFiles({"a", "b", "c", "d"});
        PlayList list(files, files[c.current], c.repeatMode, false, true, {}, everyFileExists());
        SCOPED_TRACE(testing::Message() << "mode " << c.repeatMode << " from " << c.current
                                        << (c.forward ? " forward" : " back"));
        EXPECT_EQ(walk(list, c.forward, static_cast<int>(std::string(c.steps).size())), c.steps);
    }
}

TEST(PlayListTest, RepeatOneHoldsOnlyTheCurrentFile) {
    const Files files = makeFiles({"a", "b", "c"});
    PlayList list(files, files[1], PlayList::RepeatOne, true, false);
    EXPECT_EQ(names(list.trackList()), "b");
    list.setRepeatMode(PlayList::RepeatNone);
    EXPECT_EQ(list.currentItem(), files[1]);
    EXPECT_EQ(list.trackList().size(), 3u);
}

TEST(PlayListTest, ShuffleDrawsTheRestWithTheGeneratorAndPutsTheCurrentFirst) {
    const Files files = makeFiles({"a", "b", "c", "d", "e"});
    // Draws: 2 % 4 -> d of [a b d e]; 0 % 3 -> a of [a b e]; 1 % 2 -> e; 0 % 1 -> b.
    std::vector<int> draws = {2, 0, 1, 0};
    std::size_t next = 0;
    PlayList list(files, files[2], PlayList::RepeatAll, true, false,
                  [&] { return draws[next++ % 4]; });
    EXPECT_EQ(names(list.trackList()), "cdaeb");
    EXPECT_EQ(walk(list, true, 5), "daebc");

    // Off again: the given order with the same current file.
    list.setRandomShuffle(false);
    EXPECT_EQ(names(list.trackList()), "abcde");
    EXPECT_EQ(list.currentItem(), files[2]);
}

// Each run of the program draws its own order: the default generator is seeded from a source of
// randomness, not the same fixed state in every process. Two processes (forked from this one,
// so that they start from the very same state) shuffle twenty files.
TEST(PlayListTest, EveryRunDrawsItsOwnOrder) {
    const Files files = makeFiles({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j",
                                   "k", "l", "m", "n", "o", "p", "q", "r", "s", "t"});
    auto orderInAChild = [&] {
        int channel[2];
        EXPECT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            // On a thread of its own, as a program's first draw is: nothing drawn by the tests
            // before the fork is carried into it.
            std::string order;
            std::thread([&] {
                PlayList list(files, files[0], PlayList::RepeatNone, true, false);
                order = names(list.trackList());
            }).join();
            (void)!::write(channel[1], order.data(), order.size());
            ::_exit(0);
        }
        ::close(channel[1]);
        std::string order;
        char buffer[256];
        for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
            order.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(channel[0]);
        ::waitpid(child, nullptr, 0);
        return order;
    };
    const std::string first = orderInAChild();
    const std::string second = orderInAChild();
    EXPECT_EQ(first.size(), 20u);
    EXPECT_EQ(first.front(), 'a');
    EXPECT_NE(first, second);
}

TEST(PlayListTest, ARebuildReshufflesAPermutationOfTheRest) {
    const Files files = makeFiles({"a", "b", "c", "d", "e", "f", "g", "h"});
    PlayList list(files, files[0], PlayList::RepeatNone, true, false);
    std::set<std::string> orders;
    for (int i = 0; i < 20; ++i) {
        list.setRandomShuffle(false);
        list.setRandomShuffle(true);
        const std::string order = names(list.trackList());
        EXPECT_EQ(order.front(), 'a');
        std::string sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, "abcdefgh");
        orders.insert(order);
    }
    EXPECT_GT(orders.size(), 1u);
}

TEST(PlayListTest, MissingFilesAreDroppedAsTheyAreReached) {
    const Files files = makeFiles({"a", "b", "c", "d"});
    std::set<std::string> missing = {"/music/b", "/music/c"};
    const auto exists = [&](const std::string& path) { return !missing.count(path); };
    PlayList list(files, files[0], PlayList::RepeatAll, false, true, {}, exists);
    EXPECT_EQ(list.nextItem(), files[3]);
    EXPECT_EQ(names(list.trackList()), "ad");
    EXPECT_EQ(walk(list, true, 3), "ada");
    // A rebuild starts again from the given files.
    list.setRepeatMode(PlayList::RepeatNone);
    EXPECT_EQ(names(list.trackList()), "abcd");

    // Nothing left, even around a ring: stepping gives none.
    list.setRepeatMode(PlayList::RepeatAll);
    missing = {"/music/a", "/music/b", "/music/c", "/music/d"};
    EXPECT_EQ(walk(list, true, 2), "--");
    EXPECT_TRUE(list.trackList().empty());
}

TEST(PlayListTest, WithoutTheCheckMissingFilesStay) {
    const Files files = makeFiles({"a", "b"});
    PlayList list(files, files[0], PlayList::RepeatNone, false, false, {},
                  [](const std::string&) { return false; });
    EXPECT_EQ(list.nextItem(), files[1]);
}

TEST(PlayListTest, RecordsAreMatchedByNameWhenBuiltAndByIdentityWhenChosen) {
    Files files = makeFiles({"a", "b", "c"});
    // A second record of the same file: the later one in playing order becomes current.
    auto again = std::make_shared<MediaFile>(*files[0]);
    files.push_back(again);
    PlayList list(files, files[0], PlayList::RepeatNone, false, false);
    EXPECT_EQ(list.currentItem(), again);

    list.setCurrentItem(files[1]);
    EXPECT_EQ(list.currentItem(), files[1]);
    // A record that is not in the list, even with a name that is, changes nothing.
    list.setCurrentItem(std::make_shared<MediaFile>(*files[2]));
    EXPECT_EQ(list.currentItem(), files[1]);
}

}  // namespace
}  // namespace lorvane

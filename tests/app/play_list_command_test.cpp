// `lorvane play` with several items, as a user runs it: the list plays through, failures are
// said and skipped, and an interrupted movie keeps its place and picture.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "library/database.h"
#include "support/eventually.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// A file that does not exist reads as no lines at all, which lets a test poll the event log before
// the player has created it.
std::vector<std::string> lines(const fs::path& path) {
    std::ifstream file(path);
    std::vector<std::string> result;
    for (std::string line; std::getline(file, line);) {
        result.push_back(line);
    }
    return result;
}

// True if the text occurs anywhere within a single line; a match never spans two lines.
bool contains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

class PlayListCommandTest : public testing::Test {
  protected:
    void SetUp() override { folder = test::scratchFolder("play-list"); }
    // The fixed options follow the caller's arguments, so a redirection passed in ends up in the
    // middle of the command. The shell accepts that and still hands the later options to the
    // player.
    std::string command(const std::string& arguments) {
        return std::string(LORVANE_EXECUTABLE) + " play " + arguments + " --home='" +
               (folder / "home").string() + "' --events='" + events().string() +
               "' --audio-out=null --video-out=null";
    }
    fs::path events() const { return folder / "events.json"; }
    fs::path folder;
};

// A file that is gone is dropped without a word; one that is there but does not play gives its
// alert, and the list goes on.
TEST_F(PlayListCommandTest, PlaysTheListAndSaysWhatCouldNotBePlayed) {
    // Two playable songs surround a missing file and one that exists but cannot be played, so the
    // last song is reached only if both failures are passed over.
    const std::string run =
        command("'" + test::mediaPath("adts.aac") + "' /no/such/song.mp3 '" +
                test::mediaPath("unknown_codec.mka") + "' '" + test::mediaPath("tagged.mp3") +
                "' 2> '" + (folder / "stderr").string() + "'");
    EXPECT_EQ(std::system(run.c_str()), 0) << run;
    const auto log = lines(events());
    EXPECT_TRUE(contains(log, R"({"event":"loaded","index":0,"name":"adts.aac")"));
    EXPECT_FALSE(contains(log, "song.mp3"));
    EXPECT_TRUE(contains(log, R"("alert":"Unable to load media file \"unknown_codec.mka\"")"));
    // The index is 2 although this is the fourth argument: the missing song is dropped before
    // items are numbered, while the unplayable one keeps index 1.
    EXPECT_TRUE(contains(log, R"({"event":"loaded","index":2,"name":"tagged.mp3")"));
    // Guards back() below, which must not be called on an empty vector.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), R"({"event":"finished"})");
    EXPECT_TRUE(
        contains(lines(folder / "stderr"), "Unable to load media file \"unknown_codec.mka\""));
}

// A playlist or a CUE sheet given to play stands for the songs it names, in its order, as when
// it is chosen in the file manager; `--current` counts the sources as given.
TEST_F(PlayListCommandTest, PlaysTheSongsOfAPlaylistOrCueSheet) {
    const fs::path album = folder / "Album";
    fs::create_directories(album);
    fs::copy_file(test::mediaPath("album_track1.mp3"), album / "One.mp3");
    fs::copy_file(test::mediaPath("album_track2.mp3"), album / "Two.mp3");
    fs::copy_file(test::mediaPath("song.ogg"), folder / "Before.ogg");
    // The list names Two before One, against the order of the names, so the expected events can
    // only come from the list's own order. Gone.mp3 does not exist and must take no index.
    std::ofstream(album / "list.m3u") << "#EXTM3U\n#EXTINF:1,Second Song\nTwo.mp3\nGone.mp3\n"
                                         "#EXTINF:1,First Song\nOne.mp3\n";
    // The sheet names .wav files while the folder holds .mp3 files, so the songs are found by name
    // without the extension.
    std::ofstream(album / "Album.cue")
        << "PERFORMER \"The Testers\"\nFILE \"One.wav\" WAVE\n  TRACK 01 AUDIO\n"
           "    INDEX 01 00:00:00\nFILE \"Two.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 "
           "00:00:00\n";
    struct Case {
        std::string sources;
        std::vector<std::string> loaded;
    };
    const std::string before = "'" + (folder / "Before.ogg").string() + "' ";
    const Case cases[] = {
        {"'" + (album / "list.m3u").string() + "'",
         {R"("index":0,"name":"Two.mp3")", R"("index":1,"name":"One.mp3")"}},
        {"'" + (album / "Album.cue").string() + "'",
         {R"("index":0,"name":"One.mp3")", R"("index":1,"name":"Two.mp3")"}},
        // The second source is the list: its first song is the second item.
        {before + "'" + (album / "list.m3u").string() + "' --current=1",
         {R"("index":1,"name":"Two.mp3")", R"("index":2,"name":"One.mp3")"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.sources);
        // Each case counts the loaded events in the log, so lines from the case before must not
        // remain.
        fs::remove(events());
        const std::string run = command(entry.sources + " 2>/dev/null");
        ASSERT_EQ(std::system(run.c_str()), 0) << run;
        std::vector<std::string> loaded;
        for (const auto& line : lines(events())) {
            // rfind with position 0 can match only at the start of the line, which makes this a
            // prefix test.
            if (line.rfind(R"({"event":"loaded",)", 0) == 0) {
                loaded.push_back(line);
            }
        }
        // Checks the count before the loop indexes both vectors. In the third case it also shows
        // that Before.ogg, which lies ahead of the starting item, is never loaded.
        ASSERT_EQ(loaded.size(), entry.loaded.size());
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            EXPECT_NE(loaded[i].find(entry.loaded[i]), std::string::npos) << loaded[i];
        }
        EXPECT_FALSE(contains(lines(events()), R"("event":"failed")"));
    }
}

// Missing files are dropped quietly from a list, but when nothing remains to play the command
// exits with 1.
TEST_F(PlayListCommandTest, NothingPlayableIsAFailure) {
    const std::string run = command("/no/such/a.mp3 /no/such/b.mp3 2>/dev/null");
    const int status = std::system(run.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(PlayListCommandTest, AnInterruptedMovieKeepsItsPlaceAndPicture) {
    const fs::path movie = folder / "Movie.mkv";
    fs::copy_file(test::mediaPath("sync_clip.mkv"), movie);
    // The player runs as a direct child instead of through system(), because the test needs its
    // process id to send it a signal.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The shell's exec replaces the shell with the player under the same process id, so the
        // signal sent to the child reaches the player and its status is the one collected.
        const std::string run = "exec " + command("'" + movie.string() + "' --start=0.5");
        execl("/bin/sh", "sh", "-c", run.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. Leaving with _exit keeps the child from going on as a
        // second copy of the test program.
        _exit(127);
    }
    // Once it plays, from the middle, interrupt it as Ctrl-C would.
    ASSERT_TRUE(test::eventually([&] { return contains(lines(events()), R"("state":0)"); }));
    kill(child, SIGINT);
    int status = 0;
    // Waits for the player to end, so that the log and the database read below are no longer being
    // written.
    waitpid(child, &status, 0);
    // 130 is the shell's convention for an interrupt, 128 plus signal number 2, given here as an
    // ordinary exit status.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const auto log = lines(events());
    EXPECT_TRUE(contains(log, R"({"event":"position","name":"Movie.mkv")"));
    EXPECT_TRUE(contains(log, R"({"event":"preview","name":"Movie.mkv","width":160,"height":90})"));

    // The database lies under the folder passed as --home.
    Database database((folder / "home/Library/Database.sqlite").string());
    const MediaFile stored = database.mediaFileWithFilename(movie.string());
    // The stored position is a fraction of the duration. Playback began at 0.5, so a value near
    // either end would mean that the place was lost or the film ran out.
    EXPECT_GT(stored.position, 0.1);
    EXPECT_LT(stored.position, 0.9);
    ASSERT_TRUE(stored.previewImage);
    // A preview alone proves little, since a record also has a default one; the stored picture
    // must be a different one.
    EXPECT_NE(stored.previewImage, stored.defaultPreviewImage);
}

}  // namespace
}  // namespace lorvane

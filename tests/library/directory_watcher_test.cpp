// The folder watcher on real inotify in a scratch folder: what it reports, when, and where.
#include <gtest/gtest.h>
#include <QCoreApplication>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/qt_arguments.h"

#include "library/directory_watcher.h"
#include "platform/dispatch.h"
#include "support/eventually.h"
#include "support/main_loop.h"
#include "support/test_media.h"
#include "watcher_reports.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test::appendToFile;
using test::writeFile;
using Lines = std::vector<std::string>;

// Short settle intervals keep the suite fast. Where a test rests on a folder or a removal being
// reported before a file that was written earlier, it takes the long one: only a stall of a
// whole second between two events of one inotify read could reorder them.
constexpr long kShortInterval = 300;
constexpr long kLongInterval = 1000;

std::chrono::milliseconds milliseconds(long count) {
    return std::chrono::milliseconds(count);
}

// Watchers are locals of the tests, so they are released before the members here are destroyed.
// Their reports go through loop_, and so arrive only while a test runs that loop on its own
// thread.
class DirectoryWatcherTest : public ::testing::Test {
  protected:
    // The delegate is handed over as a plain pointer, so the reports object must outlive the
    // watcher: declare it first. No loop runs between making the watcher and setting the delegate,
    // so no report can be delivered in between.
    std::shared_ptr<DirectoryWatcher> watch(long settleInterval, test::WatcherReports& reports) {
        auto watcher = DirectoryWatcher::directoryWatcherAtPath(folder_.string(), settleInterval,
                                                                loop_.dispatcher());
        watcher->setDelegate(&reports);
        return watcher;
    }

    // A watcher reporting to reports_ that is known to see the folder's events.
    std::shared_ptr<DirectoryWatcher> watchFolder(long settleInterval) {
        auto watcher = watch(settleInterval, reports_);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(watching(reports_));
        // Drops what the probing left behind, so that tests can compare the complete list of
        // lines.
        reports_.clear();
        return watcher;
    }

    bool watching(const test::WatcherReports& reports) {
        // The helper is given the way to wait as a callable, since reports come in only while the
        // loop runs. The Qt test at the end passes its own.
        return test::waitUntilWatching(folder_, reports, [this](auto done, auto timeout) {
            return loop_.runUntil(done, timeout);
        });
    }

    bool waitFor(const std::string& line) { return waitFor(line, reports_); }
    bool waitFor(const std::string& line, const test::WatcherReports& reports) {
        // Looks for the line while the loop delivers reports. A line that is already there ends
        // the wait at once.
        return loop_.runUntil([&] { return reports.has(line); });
    }

    // Writes a file that sorts after every other name and waits for its report. A file written
    // earlier has settled by then too: settle checks take the pending files in name order.
    bool settleSentinel(const test::WatcherReports& reports) {
        // Use it once per list of reports: on a second call the old line would still be found and
        // the wait would prove nothing.
        writeFile(folder_ / "zz-sentinel");
        return waitFor("+zz-sentinel", reports);
    }

    // Declared first and so destroyed last: the loop is still there while the other members go.
    test::MainLoop loop_;
    const fs::path folder_ = test::scratchFolder("watched");
    const fs::path outside_ = test::scratchFolder("outside");
    // Built from folder_, so it has to stay below it in this list.
    test::WatcherReports reports_{folder_};
};

TEST_F(DirectoryWatcherTest, FileWrittenInOneGoIsReportedOnceAfterTheSettleInterval) {
    const auto watcher = watchFolder(kShortInterval);
    // Bytes outside ASCII, written as UTF-8, must come through unchanged in name and path. The
    // space after each group of escapes also ends the last hex escape.
    const std::string name = "Caf\xC3\xA9 del Mar \xE2\x80\x93 01.mp3";
    // Taken before the write, so the measured gap can only be longer than the real one. There is
    // no upper limit, as a busy machine may report late.
    const auto written = Clock::now();
    writeFile(folder_ / name);
    ASSERT_TRUE(waitFor("+" + name));
    const auto* report = reports_.find("+" + name);
    EXPECT_GE(report->time - written, milliseconds(kShortInterval));
    EXPECT_EQ(report->path, (folder_ / name).string());
    // The report runs on the thread that runs the loop, not on the watcher's own.
    EXPECT_EQ(report->thread, std::this_thread::get_id());

    // A change after the report is not news.
    appendToFile(folder_ / name, "more");
    // Waiting for the sentinel gives a second report time to show up; by then the appended file
    // would have settled again.
    ASSERT_TRUE(settleSentinel(reports_));
    EXPECT_EQ(reports_.lines(), (Lines{"+" + name, "+zz-sentinel"}));
}

TEST_F(DirectoryWatcherTest, GrowingFileIsReportedOnlyAfterItStoppedGrowing) {
    constexpr long interval = 500;
    const auto watcher = watchFolder(interval);
    // A copy in progress, on a thread of its own so that reports arrive meanwhile.
    Clock::time_point lastWrite;
    // The writer alone touches lastWrite and longestPause until it is joined, so they need no
    // lock. writerDone is set through the loop and so only changes on the test's thread.
    Clock::duration longestPause{};
    bool writerDone = false;
    std::thread writer([&] {
        std::ofstream file(folder_ / "upload.mkv", std::ios::binary);
        auto previous = Clock::now();
        // Four intervals, here two seconds of writing, so a watcher that counted from the file's
        // creation would report it far too early.
        const auto end = previous + 4 * milliseconds(interval);
        while (Clock::now() < end) {
            std::this_thread::sleep_for(20ms);
            // Noted before the write, so the real last change is never earlier than this time and
            // the check below cannot fail by the length of a write.
            lastWrite = Clock::now();
            longestPause = std::max(longestPause, lastWrite - previous);
            // Without the flush the data would wait in the stream's buffer, and the watcher would
            // see fewer changes than the loop makes.
            file << std::string(4096, 'x') << std::flush;
            previous = Clock::now();
        }
        loop_.post([&] { writerDone = true; });
    });
    // Both conditions are needed: an early report alone must not end the wait while the writer
    // still runs.
    const bool reported = loop_.runUntil([&] { return writerDone && reports_.has("+upload.mkv"); });
    // Joined before the first ASSERT, because leaving the test with a running thread would end the
    // whole process.
    writer.join();
    ASSERT_TRUE(reported);
    // A pause as long as the interval looks like a finished copy, so in that case an early report
    // proves nothing.
    if (longestPause >= milliseconds(interval)) {
        GTEST_SKIP() << "the writer stalled for longer than the settle interval, so the file "
                        "may rightly have been reported while it grew";
    }
    EXPECT_GE(reports_.find("+upload.mkv")->time - lastWrite, milliseconds(interval));
    ASSERT_TRUE(settleSentinel(reports_));
    EXPECT_EQ(reports_.lines(), (Lines{"+upload.mkv", "+zz-sentinel"}));
}

TEST_F(DirectoryWatcherTest, FolderIsReportedAtOnceAndWhatGoesIntoItIsNot) {
    const auto watcher = watchFolder(kLongInterval);
    // Written before the folder, yet expected after it: the file has to settle for a second, the
    // folder is reported without waiting.
    writeFile(folder_ / "earlier.mp4");
    fs::create_directory(folder_ / "Album");
    ASSERT_TRUE(waitFor("+Album"));
    EXPECT_FALSE(reports_.has("+earlier.mp4"));

    // Changes inside "Album" concern a folder that is not itself watched, so neither the track nor
    // "Disc 2" may appear in the lines.
    writeFile(folder_ / "Album" / "track.mp3");
    fs::create_directory(folder_ / "Album" / "Disc 2");
    fs::remove(folder_ / "Album" / "track.mp3");
    ASSERT_TRUE(settleSentinel(reports_));
    EXPECT_EQ(reports_.lines(), (Lines{"+Album", "+earlier.mp4", "+zz-sentinel"}));
}

TEST_F(DirectoryWatcherTest, RemovalsAreReportedAtOnce) {
    // These two exist before the watcher does, so they are expected as removals only, never as
    // additions.
    writeFile(folder_ / "old.mp4");
    fs::create_directory(folder_ / "Old folder");
    const auto watcher = watchFolder(kLongInterval);
    writeFile(folder_ / "new.mp4");
    fs::remove(folder_ / "old.mp4");
    fs::remove(folder_ / "Old folder");
    // The last of the three events. Once it is reported the watcher has seen the earlier ones as
    // well, so the missing "+new.mp4" means the file is held back, not unseen.
    ASSERT_TRUE(waitFor("-Old folder"));
    EXPECT_FALSE(reports_.has("+new.mp4"));
    ASSERT_TRUE(settleSentinel(reports_));
    EXPECT_EQ(reports_.lines(), (Lines{"-old.mp4", "-Old folder", "+new.mp4", "+zz-sentinel"}));
}

TEST_F(DirectoryWatcherTest, FilesCreatedAndDeletedAtOnceAreReportedOnlyAsRemoved) {
    // By the time the watcher's thread looks at most of them they are gone again.
    const auto watcher = watchFolder(kLongInterval);
    Lines expected;
    for (int i = 10; i < 40; ++i) {
        // Each file lives far shorter than the settle interval, so it must not be reported as
        // added, even when the watcher sees it while it exists.
        const std::string name = "partial-" + std::to_string(i) + ".tmp";
        writeFile(folder_ / name);
        fs::remove(folder_ / name);
        expected.push_back("-" + name);
    }
    // The watcher's thread lived through them.
    ASSERT_TRUE(settleSentinel(reports_));
    expected.push_back("+zz-sentinel");
    // The exact comparison asks for one removal per file, in the order of deletion, and nothing
    // else.
    EXPECT_EQ(reports_.lines(), expected);
}

TEST_F(DirectoryWatcherTest, WatchedFolderDeletedWhileAFileIsPending) {
    auto watcher = watchFolder(kShortInterval);
    writeFile(folder_ / "pending.mp4");
    // Deletes the pending file first and then the watched folder itself.
    fs::remove_all(folder_);
    ASSERT_TRUE(waitFor("-pending.mp4"));
    // Releasing must also work once the folder is gone; a hang or crash here fails the test.
    watcher.reset();
    // The pending file ends as a removal and is not added later, and the watched folder gets no
    // line of its own.
    EXPECT_EQ(reports_.lines(), (Lines{"-pending.mp4"}));
}

// The paths start with "watched" or "outside", the names the fixture gives its scratch folders.
// Renaming those folders means changing the cases too.
struct RenameCase {
    const char* name;
    std::vector<std::string> filesBefore;    // relative to the scratch folders' parent
    std::vector<std::string> foldersBefore;  // likewise
    std::string from;
    std::string to;
    Lines expected;  // before the sentinel
};

// Lets GoogleTest print a case by its name; without it a failure shows the raw bytes of the
// struct. It must stay in the namespace of the type to be found.
std::ostream& operator<<(std::ostream& out, const RenameCase& rename) {
    return out << rename.name;
}

class DirectoryWatcherRenameTest : public DirectoryWatcherTest,
                                   public ::testing::WithParamInterface<RenameCase> {};

TEST_P(DirectoryWatcherRenameTest, RenameIsARemovalAndAnAddition) {
    const RenameCase& rename = GetParam();
    const fs::path base = folder_.parent_path();
    // Folders come first because a file may go into one of them, such as "outside/Season
    // 1/e01.mkv".
    for (const auto& folder : rename.foldersBefore) {
        fs::create_directories(base / folder);
    }
    for (const auto& file : rename.filesBefore) {
        writeFile(base / file);
    }
    // Started after the files are in place, so only the rename and the sentinel can cause lines.
    const auto watcher = watchFolder(kShortInterval);
    fs::rename(base / rename.from, base / rename.to);
    // The new name of a file has to settle before it is reported. For "WithinTheFolder" this gives
    // "-a.mp4" at once, "+b.mp4" after the interval, then the sentinel.
    ASSERT_TRUE(settleSentinel(reports_));
    Lines expected = rename.expected;
    expected.push_back("+zz-sentinel");
    EXPECT_EQ(reports_.lines(), expected);
}

// A rename across the border shows only the side that lies in the watched folder. In the last case
// the replaced "subs.srt" gives no removal, only an addition for its new content.
INSTANTIATE_TEST_SUITE_P(Renames, DirectoryWatcherRenameTest,
                         ::testing::Values(RenameCase{"WithinTheFolder",
                                                      {"watched/a.mp4"},
                                                      {},
                                                      "watched/a.mp4",
                                                      "watched/b.mp4",
                                                      {"-a.mp4", "+b.mp4"}},
                                           RenameCase{"IntoTheFolder",
                                                      {"outside/upload.tmp"},
                                                      {},
                                                      "outside/upload.tmp",
                                                      "watched/movie.mkv",
                                                      {"+movie.mkv"}},
                                           RenameCase{"OutOfTheFolder",
                                                      {"watched/movie.mkv"},
                                                      {},
                                                      "watched/movie.mkv",
                                                      "outside/movie.mkv",
                                                      {"-movie.mkv"}},
                                           RenameCase{"FolderIntoTheFolder",
                                                      {"outside/Season 1/e01.mkv"},
                                                      {"outside/Season 1"},
                                                      "outside/Season 1",
                                                      "watched/Season 1",
                                                      {"+Season 1"}},
                                           RenameCase{"SaveByRenameOverAnExistingFile",
                                                      {"watched/subs.srt", "watched/.subs.srt.new"},
                                                      {},
                                                      "watched/.subs.srt.new",
                                                      "watched/subs.srt",
                                                      {"-.subs.srt.new", "+subs.srt"}}),
                         [](const ::testing::TestParamInfo<RenameCase>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(DirectoryWatcherTest, FilesWhoseLastChangesWereCloseSettleInOneCheck) {
    constexpr long interval = 500;
    for (const char* name : {"a.mkv", "b.mkv", "zz-primer"}) {
        // Written outside and moved in later, so each file arrives complete in one step with no
        // writes to restart its interval.
        writeFile(outside_ / name);
    }
    const auto watcher = watchFolder(interval);
    // The first pending file starts the settle checks. The two files arrive half an interval
    // later, far from a check, where only one whole millisecond could part them.
    fs::rename(outside_ / "zz-primer", folder_ / "zz-primer");
    // With an interval of 500 ms this waits 250 ms, so the two files cannot settle before about
    // 750 ms after the primer arrived.
    std::this_thread::sleep_for(milliseconds(interval / 2));
    fs::rename(outside_ / "a.mkv", folder_ / "a.mkv");
    fs::rename(outside_ / "b.mkv", folder_ / "b.mkv");

    ASSERT_TRUE(waitFor("+a.mkv"));
    // Had the check that reported a.mkv left b.mkv pending, this change would hold b.mkv back
    // for another whole interval.
    const auto changed = Clock::now();
    // Changing a file that is still pending starts its interval anew; changing one that has
    // already settled makes no difference to its report.
    appendToFile(folder_ / "b.mkv", "late");
    ASSERT_TRUE(waitFor("+b.mkv"));
    // If b.mkv had still been pending, its report would come at least 500 ms after the change. An
    // earlier one shows that it settled together with a.mkv.
    EXPECT_LT(reports_.find("+b.mkv")->time - changed, milliseconds(interval));
}

TEST_F(DirectoryWatcherTest, ReleasingTheWatcherWhileAFileIsPendingGivesNoLaterReport) {
    // Declared before the watcher, which keeps a plain pointer to it.
    test::WatcherReports released(folder_);
    auto watcher = watch(kShortInterval, released);
    // A second watcher on the same folder, which shows that the file would have been reported had
    // the first one lived on.
    const auto control = watch(kShortInterval, reports_);
    ASSERT_TRUE(watching(released));
    ASSERT_TRUE(watching(reports_));
    // Both lists are cleared only after both waits, because the probing for one watcher is seen by
    // the other too.
    released.clear();
    reports_.clear();

    writeFile(folder_ / "pending.mp4");
    // Reported at once, after the watcher took the file as pending.
    fs::create_directory(folder_ / "marker");
    ASSERT_TRUE(waitFor("+marker", released));
    // This is the only reference, so the watcher ends here while its file is still settling.
    watcher.reset();
    // Compared with later as a snapshot, since the list is not empty: it already holds "+marker".
    const auto reportsAtRelease = released.lines();

    // The control watcher reports the file, and then a later one.
    ASSERT_TRUE(waitFor("+pending.mp4"));
    // Running the loop until the later file is reported also delivers anything still queued for
    // the released watcher, so a stray report would be in its list by now.
    ASSERT_TRUE(settleSentinel(reports_));
    EXPECT_EQ(released.lines(), reportsAtRelease);
}

// A folder that cannot be watched gives no reports, and making the watcher does not throw.
struct UnwatchableCase {
    // Used as the ending of the test's name and in failure messages.
    const char* name;
    // Makes the watched path unwatchable; returns what undoes it.
    std::function<std::function<void()>(const fs::path&)> spoil;
};

std::ostream& operator<<(std::ostream& out, const UnwatchableCase& unwatchable) {
    return out << unwatchable.name;
}

class DirectoryWatcherUnwatchableTest : public DirectoryWatcherTest,
                                        public ::testing::WithParamInterface<UnwatchableCase> {};

TEST_P(DirectoryWatcherUnwatchableTest, NoReportsAndNoThrow) {
    const fs::path path = folder_;
    // Has to come before the watcher is made, since the failure must happen while it sets itself
    // up.
    const auto restore = GetParam().spoil(path);
    std::shared_ptr<DirectoryWatcher> watcher;
    test::WatcherReports unwatched(path);
    EXPECT_NO_THROW(watcher = DirectoryWatcher::directoryWatcherAtPath(
                        path.string(), kShortInterval, loop_.dispatcher()));
    // Undone before anything can return early. Otherwise the descriptor case would leave the
    // process without descriptors for the control watcher and for later tests.
    restore();
    // A watcher that cannot watch is still an object and not null, so callers can set a delegate
    // as usual.
    ASSERT_TRUE(watcher);
    watcher->setDelegate(&unwatched);

    // Now a folder a working watcher sees changing.
    const auto control = watch(kShortInterval, reports_);
    // Proves that the folder can be watched again, so silence from the first watcher is its own
    // doing and not the folder's.
    ASSERT_TRUE(watching(reports_));
    writeFile(path / "song.mp3");
    fs::create_directory(path / "Sub");
    fs::remove(path / "song.mp3");
    writeFile(path / "other.mp3");
    ASSERT_TRUE(settleSentinel(reports_));
    // song.mp3 was deleted while pending, so it appears only as removed; other.mp3 follows after
    // its interval.
    EXPECT_EQ(reports_.lines(), (Lines{"+Sub", "-song.mp3", "+other.mp3", "+zz-sentinel"}));
    // The first watcher does not start by itself once the path has become watchable.
    EXPECT_EQ(unwatched.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Unwatchable, DirectoryWatcherUnwatchableTest,
    ::testing::Values(UnwatchableCase{"Missing",
                                      [](const fs::path& path) {
                                          fs::remove_all(path);
                                          // The path is captured by value, so the returned
                                          // function does not depend on the reference passed in.
                                          return [path] { fs::create_directory(path); };
                                      }},
                      UnwatchableCase{"AFile",
                                      [](const fs::path& path) {
                                          fs::remove_all(path);
                                          // Puts a regular file at the path, so it exists but is
                                          // no folder.
                                          writeFile(path);
                                          return [path] {
                                              fs::remove(path);
                                              fs::create_directory(path);
                                          };
                                      }},
                      // Without a free descriptor inotify_init fails as it does when the user's
                      // inotify instances are used up; this only touches this process.
                      UnwatchableCase{"NoInotifyInstance",
                                      [](const fs::path&) -> std::function<void()> {
                                          rlimit original{};
                                          // Kept to be put back later. Lowering only the soft
                                          // limit allows raising it again without special rights.
                                          getrlimit(RLIMIT_NOFILE, &original);
                                          rlimit lowered = original;
                                          // At most 256, so the loop below ends after few steps.
                                          // The minimum avoids raising a limit that is already
                                          // lower.
                                          lowered.rlim_cur =
                                              std::min<rlim_t>(original.rlim_cur, 256);
                                          setrlimit(RLIMIT_NOFILE, &lowered);
                                          // Shared with the returned function, which needs the
                                          // list after this one has returned.
                                          auto taken = std::make_shared<std::vector<int>>();
                                          // Opens until open fails with -1, which leaves no
                                          // descriptor free for the watcher.
                                          for (int fd = open("/dev/null", O_RDONLY); fd >= 0;
                                               fd = open("/dev/null", O_RDONLY)) {
                                              taken->push_back(fd);
                                          }
                                          return [original, taken] {
                                              for (int fd : *taken) {
                                                  close(fd);
                                              }
                                              setrlimit(RLIMIT_NOFILE, &original);
                                          };
                                      }}),
    [](const ::testing::TestParamInfo<UnwatchableCase>& info) {
        return std::string(info.param.name);
    });

// As the application wires it: runOnMain under a Qt application.
TEST(DirectoryWatcherMainThreadTest, ReportsReachTheDelegateOnTheMainThread) {
#if defined(__SANITIZE_THREAD__)
    // Qt is not instrumented: its queued hand-over to the main thread reads as a race.
    GTEST_SKIP() << "Qt's event loop under ThreadSanitizer";
#endif
    // QCoreApplication keeps references to argc and argv, so they must live longer than the
    // application object.
    test::QtArguments arguments;
    QCoreApplication application(arguments.argc, arguments.argv);
    const fs::path folder = test::scratchFolder("watched");
    test::WatcherReports reports(folder);
    // Work is passed to runOnMain, which needs the Qt application above and is served only while
    // this thread processes events.
    const auto watcher = DirectoryWatcher::directoryWatcherAtPath(
        folder.string(), kShortInterval, [](std::function<void()> work) { runOnMain(work); });
    watcher->setDelegate(&reports);
    const auto runUntil = [](const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        // Casting to seconds cuts off the fraction, and the added second makes up for it: 1500 ms
        // becomes 1 s and then 2 s, so the wait is never shorter than asked.
        return test::eventually(
            [&] {
                // Delivers the queued reports on this thread before each look at the condition;
                // without it no report would ever arrive.
                QCoreApplication::processEvents();
                return done();
            },
            std::chrono::duration_cast<std::chrono::seconds>(timeout) + 1s);
    };
    ASSERT_TRUE(test::waitUntilWatching(folder, reports, runUntil));
    reports.clear();

    writeFile(folder / "clip.mp4");
    fs::create_directory(folder / "Folder");
    // The folder stays until its addition is reported, because something deleted right after it
    // was made may be gone before the watcher looks at it.
    ASSERT_TRUE(runUntil([&] { return reports.has("+Folder"); }, 60s));
    fs::remove(folder / "Folder");
    // The two lines may come in either order: the removal is reported at once, the file when its
    // interval is over.
    ASSERT_TRUE(runUntil([&] { return reports.has("-Folder") && reports.has("+clip.mp4"); }, 60s));
    for (const char* line : {"+Folder", "-Folder", "+clip.mp4"}) {
        // The waits above have made sure that all three lines exist, so the result of find can be
        // used directly.
        EXPECT_EQ(reports.find(line)->thread, std::this_thread::get_id()) << line;
    }
}

}  // namespace
}  // namespace lorvane

// Watchers made and released on many threads while other threads churn the folder: no crash,
// no deadlock, and reports keep arriving.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "library/directory_watcher.h"
#include "support/main_loop.h"
#include "support/test_media.h"
#include "watcher_reports.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Counts reports; main thread only.
class CountingDelegate : public DirectoryWatcherDelegate {
  public:
    void directoryWatcherItemAdded(DirectoryWatcher&, const std::string&) override { ++added; }
    void directoryWatcherItemRemoved(DirectoryWatcher&, const std::string&) override { ++removed; }
    int added = 0;
    int removed = 0;
};

// Lets its watcher go from inside a report, as a screen that closes on a change would.
class ReleasingDelegate : public DirectoryWatcherDelegate {
  public:
    void directoryWatcherItemAdded(DirectoryWatcher&, const std::string&) override {
        watcher.reset();
    }
    void directoryWatcherItemRemoved(DirectoryWatcher&, const std::string&) override {
        watcher.reset();
    }
    std::shared_ptr<DirectoryWatcher> watcher;
};

// Creates, grows, renames (within, out and back in) and deletes files and folders.
void churn(const fs::path& folder, const fs::path& outside, int seed,
           const std::atomic<bool>& stop) {
    std::mt19937 random(seed);
    std::error_code ignored;
    for (int round = 0; !stop; ++round) {
        const std::string name = "c" + std::to_string(seed) + "-" + std::to_string(round % 8);
        const fs::path file = folder / name;
        switch (random() % 6) {
            case 0:
                test::writeFile(file, std::string(random() % 8192, 'x'));
                break;
            case 1:
                test::appendToFile(file, "more");
                break;
            case 2:
                fs::rename(file, folder / (name + ".renamed"), ignored);
                fs::rename(folder / (name + ".renamed"), file, ignored);
                break;
            case 3:
                fs::rename(file, outside / name, ignored);
                fs::rename(outside / name, file, ignored);
                break;
            case 4:
                fs::create_directory(folder / (name + ".d"), ignored);
                fs::remove(folder / (name + ".d"), ignored);
                break;
            default:
                fs::remove(file, ignored);
                break;
        }
    }
}

TEST(DirectoryWatcherStressTest, WatchersComeAndGoWhileTheFolderChurns) {
    test::MainLoop loop;  // outlives every watcher
    const fs::path folder = test::scratchFolder("churn");
    const fs::path outside = test::scratchFolder("outside");
    CountingDelegate counts;
    ReleasingDelegate releasing;

    std::atomic<bool> stop = false;
    std::vector<std::thread> churners;
    for (int seed = 1; seed <= 3; ++seed) {
        churners.emplace_back(churn, folder, outside, seed, std::cref(stop));
    }

    // Each maker makes watchers with tiny settle intervals, so that settle timers start, stop
    // and are replaced all the time, and lets them go on its own thread or on the main one.
    constexpr int kMakers = 3;
    constexpr int kWatchersPerMaker = 60;
    int makersDone = 0;
    std::vector<std::thread> makers;
    for (int maker = 0; maker < kMakers; ++maker) {
        makers.emplace_back([&, maker] {
            std::mt19937 random(100 + maker);
            for (int i = 0; i < kWatchersPerMaker; ++i) {
                auto watcher = DirectoryWatcher::directoryWatcherAtPath(
                    folder.string(), 1 + random() % 40, loop.dispatcher());
                loop.post([&counts, weak = std::weak_ptr(watcher)] {
                    if (const auto watcher = weak.lock()) {
                        watcher->setDelegate(&counts);
                    }
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
                if (i % 2) {
                    watcher.reset();
                } else {
                    loop.post([watcher = std::move(watcher)] {});  // released on the main thread
                }
            }
            loop.post([&] { ++makersDone; });
        });
    }

    // Meanwhile the main thread delivers reports and keeps one watcher that lets itself go on
    // its first report, replacing it each time.
    int selfReleased = 0;
    const bool finished = loop.runUntil(
        [&] {
            if (!releasing.watcher) {
                ++selfReleased;
                releasing.watcher =
                    DirectoryWatcher::directoryWatcherAtPath(folder.string(), 5, loop.dispatcher());
                releasing.watcher->setDelegate(&releasing);
            }
            return makersDone == kMakers;
        },
        240s);
    stop = true;
    for (auto& thread : makers) {
        thread.join();
    }
    for (auto& thread : churners) {
        thread.join();
    }
    releasing.watcher.reset();
    ASSERT_TRUE(finished);
    EXPECT_GT(counts.added + counts.removed, 0);
    EXPECT_GT(selfReleased, 1);
}

}  // namespace
}  // namespace lorvane

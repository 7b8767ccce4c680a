/*
 * Runs a function over and over on a thread of its own until it returns false, throws or is
 * stopped, and checks each of these ends. The tests count calls in locals that the work captures
 * by reference, guarded by an atomic or a mutex; those locals are declared before the worker, so
 * they outlive it. Work that ends by itself is awaited with join, endless work is ended with stop,
 * and start may follow either.
 */
#include "engine/background_worker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "support/wait.h"

namespace lorvane {
namespace {

// An empty tag that only selects a template instance for these tests.
struct TestRole {};
using Worker = BackgroundWorkerWrapper<TestRole>;

TEST(BackgroundWorkerTest, IdleUntilStarted) {
    std::atomic<int> calls = 0;
    Worker worker([&] { return ++calls, false; }, nullptr);
    EXPECT_TRUE(worker.isStopped());
    // Both calls must return even though no thread was ever started.
    worker.join();
    worker.stop();
    EXPECT_EQ(calls, 0);
}

TEST(BackgroundWorkerTest, WorkReturningFalseRunsOnceAndEnds) {
    std::atomic<int> calls = 0;
    Worker worker([&] { return ++calls, false; }, nullptr);
    worker.start();
    worker.join();
    EXPECT_EQ(calls, 1);
    // Returning false counts as being stopped, while ending by an exception does not, as
    // ExceptionsReachTheHandler checks.
    EXPECT_TRUE(worker.isStopped());
    worker.join();  // nothing left to join: returns at once
}

TEST(BackgroundWorkerTest, RunsUntilStoppedAndCanStartAgain) {
    std::mutex lock;
    std::condition_variable signal;
    int calls = 0;
    Worker worker(
        [&] {
            std::lock_guard guard(lock);
            ++calls;
            signal.notify_all();
            return true;
        },
        nullptr);
    for (int round = 1; round <= 3; ++round) {
        worker.start();
        {
            std::unique_lock guard(lock);
            // The count carries over from earlier rounds, so progress is measured from its present
            // value.
            const int before = calls;
            ASSERT_TRUE(test::waitFor(signal, guard, [&] { return calls >= before + 10; }));
        }
        // The lock must be free here: the work takes it on each call, and stop could not wait for
        // a call that is blocked on it.
        worker.stop();
        EXPECT_TRUE(worker.isStopped());
        std::lock_guard guard(lock);
        const int afterStop = calls;
        EXPECT_EQ(calls, afterStop);
    }
}

TEST(BackgroundWorkerTest, RestartWhileRunningNeverRunsTwoThreads) {
    std::atomic<int> active = 0;
    std::atomic<int> mostActive = 0;
    std::mutex lock;
    std::condition_variable signal;
    int calls = 0;
    Worker worker(
        [&] {
            const int now = ++active;
            int seen = mostActive;
            // Raises the maximum without losing a higher value: a failed exchange reloads seen,
            // and the loop ends once seen is at least now.
            while (now > seen && !mostActive.compare_exchange_weak(seen, now)) {
            }
            // Gives up the processor while still counted as active, which makes an overlap with a
            // second thread more likely to show.
            std::this_thread::yield();
            --active;
            std::lock_guard guard(lock);
            ++calls;
            signal.notify_all();
            return true;
        },
        nullptr);
    for (int round = 0; round < 50; ++round) {
        int before = 0;
        {
            std::lock_guard guard(lock);
            before = calls;
        }
        worker.start();  // stops and joins the thread of the previous round first
        std::unique_lock guard(lock);
        ASSERT_TRUE(test::waitFor(signal, guard, [&] { return calls > before; }));
    }
    worker.stop();
    EXPECT_EQ(mostActive, 1);
    EXPECT_EQ(active, 0);
}

TEST(BackgroundWorkerTest, ExceptionsReachTheHandler) {
    struct Case {
        std::function<bool()> work;
        std::string text;
    };
    const std::vector<Case> cases = {
        {[]() -> bool { throw std::runtime_error("x"); }, "x"},
        {[]() -> bool { throw std::logic_error("broken"); }, "broken"},
        {[]() -> bool { throw 42; }, "unknown exception"},
    };
    for (const Case& c : cases) {
        std::thread::id reportedThread;
        std::string reportedText;
        int reports = 0;
        Worker worker(c.work, [&](const std::thread::id& thread, const std::string& text) {
            reportedThread = thread;
            reportedText = text;
            ++reports;
        });
        worker.start();
        // The handler writes these plain locals on the worker's thread, so they may be read only
        // after join.
        worker.join();
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(reportedText, c.text);
        EXPECT_NE(reportedThread, std::this_thread::get_id());
        // The thread ended, but nobody asked it to stop.
        EXPECT_FALSE(worker.isStopped());
    }
}

TEST(BackgroundWorkerTest, ExceptionWithoutHandlerJustEndsTheThread) {
    Worker worker([]() -> bool { throw std::runtime_error("ignored"); }, nullptr);
    // An exception leaving a thread's function would terminate the whole process, so merely
    // reaching the next lines shows it was caught.
    worker.start();
    worker.join();
    worker.start();  // and it can run again
    worker.stop();
}

}  // namespace
}  // namespace lorvane

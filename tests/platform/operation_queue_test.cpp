#include "platform/work/operation_queue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/wait.h"

namespace lorvane {
namespace {

// Cancels everything on the queue, over and over, until it goes.
class CancelStorm {
  public:
    explicit CancelStorm(OperationQueue& queue)
        : thread_([this, &queue] {
              while (!done_) {
                  queue.cancelAllOperations();
                  std::this_thread::yield();
              }
          }) {}
    ~CancelStorm() {
        done_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> done_ = false;
    std::thread thread_;
};

// A gate the test opens to let a blocked operation finish.
class Gate {
  public:
    void wait() {
        std::unique_lock guard(lock_);
        entered_ = true;
        signal_.notify_all();
        signal_.wait(guard, [&] { return open_; });
    }
    bool waitUntilEntered() {
        std::unique_lock guard(lock_);
        return test::waitFor(signal_, guard, [&] { return entered_; });
    }
    void open() {
        std::lock_guard guard(lock_);
        open_ = true;
        signal_.notify_all();
    }

  private:
    std::mutex lock_;
    std::condition_variable signal_;
    bool entered_ = false;
    bool open_ = false;
};

class Log {
  public:
    std::function<void()> entry(std::string name) {
        return [this, name] {
            std::lock_guard guard(lock_);
            entries_.push_back(name);
        };
    }
    std::vector<std::string> entries() {
        std::lock_guard guard(lock_);
        return entries_;
    }

  private:
    std::mutex lock_;
    std::vector<std::string> entries_;
};

TEST(OperationQueueTest, RunsInOrderOneAtATime) {
    Log log;
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    OperationQueue queue;
    for (int i = 0; i < 50; ++i) {
        queue.addOperation([&, i] {
            most = std::max(most.load(), ++running);
            log.entry(std::to_string(i))();
            --running;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(entries[i], std::to_string(i));
    }
    EXPECT_EQ(most, 1);
}

TEST(OperationQueueTest, CancellingQueuedWorkOfOneKindKeepsTheRest) {
    Log log;
    Gate gate;
    OperationQueue queue;
    queue.addOperation([&] { gate.wait(); });
    ASSERT_TRUE(gate.waitUntilEntered());
    queue.addOperation(log.entry("seek 1"), "seek");
    queue.addOperation(log.entry("play"));
    const auto second = queue.addOperation(log.entry("seek 2"), "seek");
    queue.cancelQueued("seek");
    EXPECT_TRUE(second->isCancelled());
    queue.addOperation(log.entry("seek 3"), "seek");
    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"play", "seek 3"}));
}

TEST(OperationQueueTest, AddAndWaitSeesEverythingBeforeIt) {
    Log log;
    OperationQueue queue;
    for (int i = 0; i < 10; ++i) {
        queue.addOperation(log.entry("x"));
    }
    std::size_t seen = 0;
    queue.addOperationAndWait([&] { seen = log.entries().size(); });
    EXPECT_EQ(seen, 10u);
}

TEST(OperationQueueTest, AddAndWaitReturnsWhenCancelled) {
    Gate gate;
    OperationQueue queue;
    queue.addOperation([&] { gate.wait(); });
    ASSERT_TRUE(gate.waitUntilEntered());
    bool ran = false;
    std::thread waiter([&] { queue.addOperationAndWait([&] { ran = true; }); });
    // Cancel until the waiting operation has been queued and taken out again.
    {
        CancelStorm storm(queue);
        waiter.join();
    }
    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(ran);
}

TEST(OperationQueueTest, DestructionWaitsForTheRunningOperationAndDropsTheQueued) {
    Log log;
    Gate gate;
    std::thread opener;
    {
        OperationQueue queue;
        queue.addOperation([&] {
            gate.wait();
            log.entry("running")();
        });
        ASSERT_TRUE(gate.waitUntilEntered());
        const auto queued = queue.addOperation(log.entry("queued"));
        // Let the running operation finish only once destruction has dropped the queued one.
        opener = std::thread([&, queued] {
            test::eventually([&] { return queued->isCancelled(); });
            gate.open();
        });
    }
    opener.join();
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"running"}));
}

// A store's queue finishes the writes it was given before its thread ends.
TEST(OperationQueueTest, AQueueThatRunsLeftoversRunsThemBeforeDestructionEnds) {
    Log log;
    Gate gate;
    std::thread opener;
    {
        OperationQueue queue(OperationQueue::Leftovers::Run);
        queue.addOperation([&] {
            gate.wait();
            log.entry("running")();
        });
        ASSERT_TRUE(gate.waitUntilEntered());
        queue.addOperation(log.entry("first"));
        queue.addOperation(log.entry("second"));
        opener = std::thread([&] { gate.open(); });
    }
    opener.join();
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"running", "first", "second"}));
}

TEST(OperationQueueTest, SyncHandsBackTheResultOrTheFailure) {
    OperationQueue queue;
    Log log;
    queue.addOperation(log.entry("before"));
    EXPECT_EQ(queue.sync([&] { return log.entries().size(); }), 1u);
    EXPECT_THROW(queue.sync([]() -> int { throw std::invalid_argument("bad"); }),
                 std::invalid_argument);
    queue.sync([&] { log.entry("void")(); });
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"before", "void"}));
}

TEST(OperationQueueTest, SyncOnACancelledOperationThrows) {
    Gate gate;
    OperationQueue queue;
    queue.addOperation([&] { gate.wait(); });
    ASSERT_TRUE(gate.waitUntilEntered());
    bool threw = false;
    std::thread waiter([&] {
        try {
            queue.sync([] { return 1; });
        } catch (const std::runtime_error&) {
            threw = true;
        }
    });
    {
        CancelStorm storm(queue);
        waiter.join();
    }
    gate.open();
    EXPECT_TRUE(threw);
}

}  // namespace
}  // namespace lorvane

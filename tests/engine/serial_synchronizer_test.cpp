#include "engine/serial_synchronizer.h"

#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/wait.h"

namespace lorvane {
namespace {

// Records the order in which steps ran and lets the test wait for a given count.
class StepLog {
  public:
    SerialSynchronizer::Step step(std::string name, bool result = true) {
        return [this, name, result] {
            std::lock_guard guard(lock_);
            entries_.push_back(name);
            signal_.notify_all();
            return result;
        };
    }
    bool waitForEntries(std::size_t count) {
        std::unique_lock guard(lock_);
        return test::waitFor(signal_, guard, [&] { return entries_.size() >= count; });
    }
    std::vector<std::string> entries() {
        std::lock_guard guard(lock_);
        return entries_;
    }

  private:
    std::mutex lock_;
    std::condition_variable signal_;
    std::vector<std::string> entries_;
};

TEST(SerialSynchronizerTest, StoppedUntilReset) {
    SerialSynchronizer synchronizer;
    StepLog log;
    EXPECT_FALSE(synchronizer.first(log.step("P")));
    EXPECT_FALSE(synchronizer.second(log.step("C")));
    EXPECT_TRUE(log.entries().empty());
}

TEST(SerialSynchronizerTest, HandsItemsOverInOrder) {
    SerialSynchronizer synchronizer;
    synchronizer.reset();
    constexpr int kItems = 10000;
    int slot = -1;
    std::vector<int> received;
    std::thread consumer([&] {
        while (synchronizer.second([&] { return received.push_back(slot), true; })) {
            if (received.size() == kItems) {
                break;
            }
        }
    });
    for (int i = 0; i < kItems; ++i) {
        ASSERT_TRUE(synchronizer.first([&] { return slot = i, true; }));
    }
    consumer.join();
    ASSERT_EQ(received.size(), static_cast<std::size_t>(kItems));
    for (int i = 0; i < kItems; ++i) {
        ASSERT_EQ(received[i], i);
    }
}

TEST(SerialSynchronizerTest, ProducerWaitsForTheConsumerBetweenSteps) {
    SerialSynchronizer synchronizer;
    synchronizer.reset();
    StepLog log;
    std::thread producer([&] {
        EXPECT_TRUE(synchronizer.first(log.step("P1")));
        EXPECT_TRUE(synchronizer.first(log.step("P2")));
    });
    ASSERT_TRUE(log.waitForEntries(1));
    EXPECT_TRUE(synchronizer.second(log.step("C1")));
    producer.join();
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"P1", "C1", "P2"}));
}

TEST(SerialSynchronizerTest, StopReleasesAWaitingPartyWithoutRunningItsStep) {
    SerialSynchronizer synchronizer;
    synchronizer.reset();
    StepLog log;
    bool secondCall = true;
    std::thread producer([&] {
        EXPECT_TRUE(synchronizer.first(log.step("P1")));
        secondCall = synchronizer.first(log.step("P2"));
    });
    ASSERT_TRUE(log.waitForEntries(1));
    synchronizer.stop();
    producer.join();
    EXPECT_FALSE(secondCall);
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"P1"}));
}

TEST(SerialSynchronizerTest, AFalseStepEndsTheAlternationForBoth) {
    SerialSynchronizer synchronizer;
    synchronizer.reset();
    StepLog log;
    EXPECT_FALSE(synchronizer.first(log.step("P", false)));
    EXPECT_FALSE(synchronizer.second(log.step("C")));
    EXPECT_FALSE(synchronizer.first(log.step("P")));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"P"}));
    // Reset gives the producer the first turn again.
    synchronizer.reset();
    EXPECT_TRUE(synchronizer.first(log.step("P")));
    EXPECT_TRUE(synchronizer.second(log.step("C")));
}

// What a stop caught between the sides is taken first after resume; a false step leaves the
// producer's turn, so resume after the end starts with the producer as reset does.
TEST(SerialSynchronizerTest, ResumeGoesOnWithTheSideWhoseTurnItWas) {
    SerialSynchronizer synchronizer;
    synchronizer.reset();
    StepLog log;
    EXPECT_TRUE(synchronizer.first(log.step("P1")));
    synchronizer.stop();
    EXPECT_FALSE(synchronizer.first(log.step("refused")));
    synchronizer.resume();
    EXPECT_TRUE(synchronizer.second(log.step("C1")));
    EXPECT_FALSE(synchronizer.first(log.step("P2", false)));
    synchronizer.resume();
    EXPECT_TRUE(synchronizer.first(log.step("P3")));
    EXPECT_TRUE(synchronizer.second(log.step("C3")));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"P1", "C1", "P2", "P3", "C3"}));
}

TEST(SerialSynchronizerTest, AThrowingStepLeavesTheTurnAndReleasesTheLock) {
    SerialSynchronizer synchronizer;
    synchronizer.reset();
    EXPECT_THROW(synchronizer.first([]() -> bool { throw std::runtime_error("step"); }),
                 std::runtime_error);
    // Still the producer's turn, and the lock is free: this neither waits nor deadlocks.
    StepLog log;
    EXPECT_TRUE(synchronizer.first(log.step("P")));
    EXPECT_TRUE(synchronizer.second(log.step("C")));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"P", "C"}));
}

// Rounds of two parties running freely while the main thread stops them at a random moment: no
// deadlock, and inside a round the steps strictly alternate, producer first.
TEST(SerialSynchronizerTest, RandomStopsAndRestarts) {
    SerialSynchronizer synchronizer;
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        StepLog log;
        synchronizer.reset();
        std::thread producer([&] {
            while (synchronizer.first(log.step("P"))) {
            }
        });
        std::thread consumer([&] {
            while (synchronizer.second(log.step("C"))) {
            }
        });
        const std::size_t stopAfter = random() % 50;
        ASSERT_TRUE(log.waitForEntries(stopAfter));
        // At most one party waits at a time, so one stop releases both.
        synchronizer.stop();
        producer.join();
        consumer.join();
        const auto entries = log.entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            ASSERT_EQ(entries[i], i % 2 == 0 ? "P" : "C") << "round " << round << " step " << i;
        }
    }
}

}  // namespace
}  // namespace lorvane

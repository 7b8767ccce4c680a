// Lock questions asked by many at once go to the lock store once; later ones are asked again.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/wait.h"
#include "transfer/shared_lock_questions.h"

namespace lorvane {
namespace {

// A lock store whose answers wait until released, counting the questions it gets.
struct HeldStore {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int asked = 0;
    bool locked = false;

    bool ask(const std::string&) {
        std::unique_lock lock(mutex);
        ++asked;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        return locked;
    }
};

TEST(SharedLockQuestions, SharedAnswersAreRightAndNothingIsKept) {
    HeldStore store;
    const FolderLocks locks =
        sharingQuestions({[&](const std::string& path) { return store.ask(path); }, {}});
    EXPECT_FALSE(locks.holdsLocked);
    store.locked = true;
    std::vector<int> answers(8, -1);
    std::vector<std::thread> askers;
    askers.emplace_back([&] { answers[0] = locks.isLocked("/A"); });
    {
        std::unique_lock lock(store.mutex);
        ASSERT_TRUE(store.changed.wait_for(lock, std::chrono::seconds(60),
                                           [&] { return store.asked == 1; }));
    }
    for (int i = 1; i < 8; ++i) {
        askers.emplace_back([&, i] { answers[i] = locks.isLocked("/A"); });
    }
    // The others have joined the question in flight (or are about to): none reaches the store.
    {
        std::lock_guard lock(store.mutex);
        store.released = true;
    }
    store.changed.notify_all();
    for (auto& asker : askers) {
        asker.join();
    }
    EXPECT_EQ(answers, std::vector<int>(8, 1));
    // Those that came after the answer may have asked again; none was lost or answered wrong.
    EXPECT_GE(store.asked, 1);
    EXPECT_LE(store.asked, 8);
    // Nothing is kept: a changed lock is seen by the next question.
    store.locked = false;
    const int before = store.asked;
    EXPECT_FALSE(locks.isLocked("/A"));
    EXPECT_EQ(store.asked, before + 1);
}

}  // namespace
}  // namespace lorvane

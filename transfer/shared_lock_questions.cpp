/*
 * Wraps both lock checks so that simultaneous questions about one path cost a single call. The
 * first asker registers a flight in the map, calls the wrapped check with the mutex released, then
 * records the answer, drops the flight and wakes the others. Whoever finds a flight waits for its
 * answer.
 */
#include "transfer/shared_lock_questions.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace lorvane {

namespace {

// One kind of question (isLocked or holdsLocked) and the askings of it now in flight.
class SharedQuestion {
  public:
    explicit SharedQuestion(std::function<bool(const std::string&)> ask) : ask_(std::move(ask)) {}

    bool operator()(const std::string& relative) {
        std::unique_lock lock(mutex_);
        if (const auto flying = flights_.find(relative); flying != flights_.end()) {
            // This reference keeps the flight alive after settle() has erased it from the map.
            const std::shared_ptr<Flight> flight = flying->second;
            answered_.wait(lock, [&] { return flight->done; });
            return flight->answer;
        }
        const auto flight = std::make_shared<Flight>();
        flights_.emplace(relative, flight);
        // Released during the call, so questions about other paths can run meanwhile.
        lock.unlock();
        bool answer = false;
        try {
            answer = ask_(relative);
        } catch (...) {
            // Without this the waiters would sleep for good, and later askers would join them.
            settle(relative, *flight, false);
            throw;
        }
        settle(relative, *flight, answer);
        return answer;
    }

  private:
    struct Flight {
        bool done = false;
        bool answer = false;
    };

    void settle(const std::string& relative, Flight& flight, bool answer) {
        {
            std::lock_guard lock(mutex_);
            flight.done = true;
            flight.answer = answer;
            flights_.erase(relative);
        }
        // One condition serves every path, so all waiters wake and each checks its own flight.
        answered_.notify_all();
    }

    const std::function<bool(const std::string&)> ask_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::map<std::string, std::shared_ptr<Flight>> flights_;  // guarded by mutex_
};

std::function<bool(const std::string&)> shared(std::function<bool(const std::string&)> ask) {
    if (!ask) {
        return {};
    }
    // A std::function needs a copyable target and a mutex is not copyable; copies share this one
    // question.
    auto question = std::make_shared<SharedQuestion>(std::move(ask));
    return [question](const std::string& relative) { return (*question)(relative); };
}

}  // namespace

FolderLocks sharingQuestions(FolderLocks locks) {
    return {shared(std::move(locks.isLocked)), shared(std::move(locks.holdsLocked))};
}

}  // namespace lorvane

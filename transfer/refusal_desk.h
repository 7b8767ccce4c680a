#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lorvane {

// Answers the connections a full server cannot take, all on one thread: each is given the time
// to send its request head, is answered `answer` (a whole HTTP response) once the head is there
// or the wait is over, and what it still sends is read and dropped for a while before it is
// closed. Closing at once would make the kernel reset a connection whose request is unread, and
// the client would lose the answer with it.
class RefusalDesk {
  public:
    // `headWait`: how long a connection may take to send its head; `drainWait`: how long what
    // follows the answer is read.
    RefusalDesk(std::string answer, std::chrono::milliseconds headWait,
                std::chrono::milliseconds drainWait, std::size_t capacity = 1024);
    // Closes every connection still held.
    ~RefusalDesk();
    RefusalDesk(const RefusalDesk&) = delete;
    RefusalDesk& operator=(const RefusalDesk&) = delete;

    // Takes the connected socket `socket` over; closed at once when the desk is full.
    void take(int socket);

  private:
    using Clock = std::chrono::steady_clock;
    struct Visitor {
        int socket = -1;
        Clock::time_point until;  // the end of its current wait
        bool answered = false;
        std::string tail;  // the last bytes read, to find the end of the head
    };

    void run();
    // Reads what `visitor` sent; false when it is done with (closed).
    bool serve(Visitor& visitor, bool readable, Clock::time_point now);
    void answer(Visitor& visitor, Clock::time_point now);

    const std::string answer_;
    const std::chrono::milliseconds headWait_, drainWait_;
    const std::size_t capacity_;
    int wake_[2] = {-1, -1};

    std::mutex mutex_;
    std::vector<int> arrived_;  // guarded by mutex_: taken, not yet seen by the desk's thread
    bool stopping_ = false;     // guarded by mutex_

    std::vector<Visitor> visitors_;  // the desk's thread only
    std::thread thread_;             // last: starts once everything above exists
};

}  // namespace lorvane

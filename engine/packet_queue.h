#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace lorvane {

class Packet;

// A bounded FIFO of packets between the reader and one decoding thread. A forced push ignores the
// capacity, so the queue may hold more than `capacity` packets.
class PacketQueue {
  public:
    explicit PacketQueue(int capacity);
    ~PacketQueue();
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    // Waits while the queue is full unless forced; false when the queue is aborted.
    bool push(std::shared_ptr<Packet> packet, bool force);
    // Waits for a packet; false when aborted, or when finished and drained (which aborts it).
    bool pop(std::shared_ptr<Packet>& packet);
    // While set, pushes ignore the capacity, those already waiting for room too.
    void setOverflow(bool overflow);
    // No more packets will come: readers drain what is left.
    void finish();
    // Whether a pop since the last reset failed because the queue was finished and drained,
    // rather than aborted by a pause: the end of the source.
    bool ended();
    // Wake everything; give and take nothing until reset.
    void abort();
    // Drop all packets. The caller holds lock().
    void clear();
    void reset();

    std::mutex& lock() { return lock_; }
    std::size_t size();

  private:
    const int capacity_;
    // Everything below is guarded by lock_.
    std::deque<std::shared_ptr<Packet>> packets_;
    std::mutex lock_;
    std::condition_variable notFull_;
    std::condition_variable notEmpty_;
    bool aborted_ = false;
    bool finished_ = false;
    bool overflow_ = false;
    bool ended_ = false;
};

}  // namespace lorvane

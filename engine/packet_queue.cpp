/*
 * Passes packets from a producing thread to a consuming one, with one mutex guarding the state and
 * two condition variables, one for room and one for data. finish() lets pop() drain what is left
 * and then turn the queue aborted, while abort() stops both sides at once. Either way, the queue
 * then gives and takes nothing until reset().
 */
#include "engine/packet_queue.h"

#include "engine/packet.h"

namespace lorvane {

PacketQueue::PacketQueue(int capacity) : capacity_(capacity) {}

PacketQueue::~PacketQueue() {
    abort();
}

bool PacketQueue::push(std::shared_ptr<Packet> packet, bool force) {
    std::unique_lock guard(lock_);
    // Equality, not "at least": after a forced overflow unforced pushes go through too.
    notFull_.wait(guard, [&] {
        return aborted_ || force || overflow_ ||
               packets_.size() != static_cast<std::size_t>(capacity_);
    });
    if (aborted_) {
        return false;
    }
    packets_.push_back(std::move(packet));
    notEmpty_.notify_one();
    return true;
}

bool PacketQueue::pop(std::shared_ptr<Packet>& packet) {
    std::unique_lock guard(lock_);
    // Packets left over are handed out before finished_ counts, but an abort wins even while
    // packets remain.
    while (!aborted_ && packets_.empty()) {
        if (finished_) {
            aborted_ = true;
            // Set only here, so it tells a drained source from a plain abort.
            ended_ = true;
            return false;
        }
        notEmpty_.wait(guard);
    }
    if (aborted_) {
        return false;
    }
    packet = std::move(packets_.front());
    packets_.pop_front();
    notFull_.notify_one();
    return true;
}

void PacketQueue::finish() {
    std::lock_guard guard(lock_);
    finished_ = true;
    notFull_.notify_all();
    notEmpty_.notify_all();
}

void PacketQueue::setOverflow(bool overflow) {
    std::lock_guard guard(lock_);
    overflow_ = overflow;
    notFull_.notify_all();
}

bool PacketQueue::ended() {
    std::lock_guard guard(lock_);
    return ended_;
}

void PacketQueue::abort() {
    std::lock_guard guard(lock_);
    aborted_ = true;
    notFull_.notify_all();
    notEmpty_.notify_all();
}

void PacketQueue::clear() {
    packets_.clear();
}

// Packets still queued survive a reset; only the flags change.
void PacketQueue::reset() {
    std::lock_guard guard(lock_);
    aborted_ = false;
    finished_ = false;
    overflow_ = false;
    ended_ = false;
}

std::size_t PacketQueue::size() {
    std::lock_guard guard(lock_);
    return packets_.size();
}

}  // namespace lorvane

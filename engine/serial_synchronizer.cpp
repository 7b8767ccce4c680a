/*
 * Both sides funnel into one routine that waits for its turn, runs the step under the lock, passes
 * the turn on and wakes the other side.
 */
#include "engine/serial_synchronizer.h"

namespace lorvane {

bool SerialSynchronizer::first(const Step& step) {
    return runStep(step, false);
}

bool SerialSynchronizer::second(const Step& step) {
    return runStep(step, true);
}

bool SerialSynchronizer::runStep(const Step& step, bool waitWhileTurnIs) {
    std::unique_lock guard(lock_);
    // first passes false and so waits until turn_ is true; second passes true and waits until it
    // is false.
    signal_.wait(guard, [&] { return stopped_ || turn_ != waitWhileTurnIs; });
    if (stopped_) {
        return false;
    }
    const bool result = step();
    stopped_ = !result;
    turn_ = result ? !turn_ : true;
    signal_.notify_one();
    return result;
}

void SerialSynchronizer::reset() {
    std::lock_guard guard(lock_);
    stopped_ = false;
    turn_ = true;
}

void SerialSynchronizer::resume() {
    std::lock_guard guard(lock_);
    stopped_ = false;
}

void SerialSynchronizer::stop() {
    std::lock_guard guard(lock_);
    stopped_ = true;
    signal_.notify_one();
}

}  // namespace lorvane

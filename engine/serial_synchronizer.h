#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace lorvane {

// Strict alternation between two threads: the producer's `first` step and the consumer's
// `second` step take turns. A step returning false stops the alternation for both sides.
class SerialSynchronizer {
  public:
    using Step = std::function<bool()>;

    // Wait for the producer's turn and run the step; false without running it once stopped.
    bool first(const Step& step);
    // Wait for the consumer's turn and run the step; false without running it once stopped.
    bool second(const Step& step);
    // Start over with the producer's turn.
    void reset();
    // Go on after a stop with the side whose turn it was: what the producer handed over and the
    // consumer has not taken yet is taken first. After a step that returned false, the producer's.
    void resume();
    // Wake a waiting party; every later call returns false until reset.
    void stop();

  private:
    bool runStep(const Step& step, bool waitWhileTurnIs);

    std::condition_variable signal_;
    // Guards turn_ and stopped_, and is held while a step runs.
    std::mutex lock_;
    bool turn_ = true;  // true: the producer's turn
    bool stopped_ = true;
};

}  // namespace lorvane

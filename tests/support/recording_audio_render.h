#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio_render.h"

namespace lorvane::test {

// An audio output that remembers how it was opened and, once started, pulls blocks through the
// data callback as fast as they come, keeping every byte it received per plane. With pulling
// switched off it never asks for data, like a device that has stalled.
class RecordingAudioRender : public AudioRender {
  public:
    struct Opening {
        uint32_t sampleRate, channels, layout;
    };

    explicit RecordingAudioRender(bool pulls = true) : pulls_(pulls) {}
    ~RecordingAudioRender() override { stop(); }

    void open(uint32_t sampleRate, uint32_t channels, uint32_t layout,
              DataCallback dataCallback) override {
        std::lock_guard guard(lock_);
        openings_.push_back({sampleRate, channels, layout});
        dataCallback_ = std::move(dataCallback);
        signal_.notify_all();
    }
    void start() override {
        std::lock_guard guard(lock_);
        ++starts_;
        if (!pulls_ || running_) {
            return;
        }
        running_ = true;
        thread_ = std::thread([this] { pullLoop(); });
    }
    void stop() override {
        {
            std::lock_guard guard(lock_);
            running_ = false;
            signal_.notify_all();
        }
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    void setEqualizerGains(const std::vector<float>&) override {}

    std::vector<Opening> openings() {
        std::lock_guard guard(lock_);
        return openings_;
    }
    bool waitForOpening() {
        std::unique_lock guard(lock_);
        return signal_.wait_for(guard, std::chrono::seconds(60),
                                [this] { return !openings_.empty(); });
    }
    // Every byte handed over, per plane, and the size of each block in plane 0.
    std::vector<std::vector<uint8_t>> received() {
        std::lock_guard guard(lock_);
        return received_;
    }
    std::vector<std::size_t> blockSizes() {
        std::lock_guard guard(lock_);
        return blockSizes_;
    }
    int falseReturns() {
        std::lock_guard guard(lock_);
        return falseReturns_;
    }

  private:
    void pullLoop() {
        std::vector<std::vector<uint8_t>> planes;
        for (;;) {
            {
                std::lock_guard guard(lock_);
                if (!running_) {
                    return;
                }
            }
            planes.clear();
            const bool delivered = dataCallback_(planes);
            std::lock_guard guard(lock_);
            if (!delivered) {
                // A device that got nothing asks again a moment later.
                ++falseReturns_;
                signal_.wait_for(lock_, std::chrono::milliseconds(1), [this] { return !running_; });
                continue;
            }
            received_.resize(planes.size());
            for (std::size_t i = 0; i < planes.size(); ++i) {
                received_[i].insert(received_[i].end(), planes[i].begin(), planes[i].end());
            }
            blockSizes_.push_back(planes.empty() ? 0 : planes[0].size());
        }
    }

    const bool pulls_;
    std::mutex lock_;
    std::condition_variable_any signal_;
    std::vector<Opening> openings_;
    DataCallback dataCallback_;
    std::vector<std::vector<uint8_t>> received_;
    std::vector<std::size_t> blockSizes_;
    int falseReturns_ = 0;
    int starts_ = 0;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace lorvane::test

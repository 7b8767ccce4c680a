#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/media_controller.h"
#include "output/present_log.h"
#include "support/state_recorder.h"
#include "support/wav_recording.h"

namespace lorvane::test {

// The engine playing a test clip into a WAV written at a device's pace and a video output that
// logs each present.
struct RecordedPlayback {
    explicit RecordedPlayback(const std::string& name);
    bool pictureReached(double seconds);
    bool soundReached(double seconds);
    int64_t lastPicture();
    // What the output was given; complete once the controller is gone.
    WavRecording sound();

    const std::string wav;
    StateRecorder states;
    std::shared_ptr<PresentLog> log;
    std::shared_ptr<MediaController> controller;
};

// What the engine presented and wrote of a clip played to its end.
struct PlayedClip {
    std::vector<PresentLog::Row> rows;
    WavRecording sound;
};

// Plays the test clip `name` as the player starts it (moved to the start, then played).
// `whilePlaying` runs on the caller's thread once playback started.
PlayedClip playClip(const std::string& name,
                    const std::function<void(MediaController&)>& whilePlaying = {});

}  // namespace lorvane::test

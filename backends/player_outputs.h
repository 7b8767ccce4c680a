#pragma once

#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace lorvane {

class AudioRender;
class SubtitleRender;
class VideoRender;

// Where a back end's sound, pictures and subtitles go: the window's outputs for the screens,
// headless ones for the command line. A back end asks for new outputs for every file.
class PlayerOutputs {
  public:
    virtual ~PlayerOutputs() = default;

    virtual std::shared_ptr<AudioRender> createAudioRender() = 0;
    // For video items. Throws std::runtime_error when the output cannot be made.
    virtual std::shared_ptr<VideoRender> createVideoRender() = 0;
    virtual std::shared_ptr<SubtitleRender> createSubtitleRender() = 0;
    // Whether anybody listens. A back end that brings its own sound output discards the sound
    // otherwise, at the same pace.
    virtual bool isSoundHeard() { return true; }

    // The video output's fill mode and view size; nothing for outputs without a view.
    virtual void setFill(bool fill) {}
    virtual bool isFill() { return false; }
    virtual void setViewSize(int width, int height) {}
};

// A movie's video output, its failure written to standard error before it is thrown on as a
// std::runtime_error.
inline std::shared_ptr<VideoRender> createReportedVideoRender(PlayerOutputs& outputs) {
    try {
        return outputs.createVideoRender();
    } catch (const std::exception& error) {
        std::cerr << "exception: " << error.what() << std::endl;
        throw std::runtime_error(error.what());
    }
}

}  // namespace lorvane

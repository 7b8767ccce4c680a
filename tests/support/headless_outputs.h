/*
 * Hands out a newly made render on each call, so players sharing this object share no render
 * state. Sound still passes through an AudioGraph, with a null sink in the device's place;
 * pictures and subtitles go straight to null renders.
 */
#pragma once

#include <memory>

#include "backends/player_outputs.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "output/null_video_render.h"
#include "subtitles/null_subtitle_render.h"

namespace lorvane::test {

// Outputs for real playback without a window or a sound device.
class HeadlessOutputs : public PlayerOutputs {
  public:
    std::shared_ptr<AudioRender> createAudioRender() override {
        return std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>());
    }
    std::shared_ptr<VideoRender> createVideoRender() override {
        return std::make_shared<NullVideoRender>();
    }
    std::shared_ptr<SubtitleRender> createSubtitleRender() override {
        return std::make_shared<NullSubtitleRender>();
    }
    bool isSoundHeard() override { return false; }
};

}  // namespace lorvane::test

#include "app/play_outputs.h"

#include <iostream>
#include <string>

#include "app/command_outputs.h"
#include "app/forwarding_subtitle_render.h"
#include "app/play_clocks.h"
#include "app/play_options.h"
#include "output/audio_graph.h"
#include "output/gl_video_render.h"
#include "output/null_audio_sink.h"
#include "output/null_video_render.h"
#include "output/present_log.h"
#include "output/sdl_audio_sink.h"
#include "output/wav_audio_sink.h"
#include "subtitles/null_subtitle_render.h"
#include "subtitles/subtitle_log.h"

namespace lorvane {

namespace {

std::unique_ptr<AudioSink> makeSink(const std::string& audioOut) {
    if (audioOut == "device") {
        return std::make_unique<SdlAudioSink>();
    }
    if (audioOut == "null") {
        return std::make_unique<NullAudioSink>();
    }
    return std::make_unique<WavAudioSink>(audioOut);
}

}  // namespace

PlayOutputs PlayOutputs::make(const PlayOptions& options, bool window,
                              const std::shared_ptr<PlayClocks>& clocks) {
    PlayOutputs made;
    auto sink = makeSink(options.audioOut);
    auto* wavSink = dynamic_cast<WavAudioSink*>(sink.get());
    made.writesWav = wavSink != nullptr;
    auto graph = std::make_shared<AudioGraph>(std::move(sink));

    const auto pictureClock = [clocks] { return clocks->pictureNanoseconds(); };
    std::shared_ptr<VideoRender> video = std::make_shared<NullVideoRender>();
    if (window) {
        made.surface = std::make_shared<GLVideoRender>(960, 540);
        video = made.surface;
    }
    if (!options.syncLog.empty()) {
        made.presentLog = std::make_shared<PresentLog>(video);
        made.presentLog->setClocks(pictureClock, [clocks] { return clocks->audioNanoseconds(); });
        video = made.presentLog;
    }
    made.windowSubtitles = std::make_shared<ForwardingSubtitleRender>();
    std::shared_ptr<SubtitleRender> subtitles = std::make_shared<NullSubtitleRender>();
    if (window) {
        subtitles = made.windowSubtitles;
    }
    if (!options.subtitleLog.empty()) {
        made.subtitleLog = std::make_shared<SubtitleLog>(subtitles, pictureClock);
        subtitles = made.subtitleLog;
    }
    made.outputs = std::make_shared<CommandOutputs>(graph, wavSink, video, made.surface, subtitles);
    made.outputs->setSoundHeard(options.audioOut == "device");
    return made;
}

int PlayOutputs::writeLogs(const PlayOptions& options, int exitCode) const {
    if (presentLog && !presentLog->writeCsv(options.syncLog)) {
        std::cerr << "lorvane play: cannot write " << options.syncLog << std::endl;
        exitCode = exitCode == 0 ? 1 : exitCode;
    }
    if (subtitleLog && !subtitleLog->writeCsv(options.subtitleLog)) {
        std::cerr << "lorvane play: cannot write " << options.subtitleLog << std::endl;
        exitCode = exitCode == 0 ? 1 : exitCode;
    }
    return exitCode;
}

}  // namespace lorvane

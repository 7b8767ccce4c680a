#pragma once

#include <memory>

namespace lorvane {

class CommandOutputs;
class ForwardingSubtitleRender;
class GLVideoRender;
class PlayClocks;
class PresentLog;
class SubtitleLog;
struct PlayOptions;

// Where `lorvane play` sends sound, pictures and subtitles for the whole list, with the logs of
// --sync-log and --sub-log wrapped around them.
struct PlayOutputs {
    std::shared_ptr<CommandOutputs> outputs;
    bool writesWav = false;
    // The window's picture, empty without a window, and the subtitles the window shows.
    std::shared_ptr<GLVideoRender> surface;
    std::shared_ptr<ForwardingSubtitleRender> windowSubtitles;
    std::shared_ptr<PresentLog> presentLog;
    std::shared_ptr<SubtitleLog> subtitleLog;

    // Throws std::runtime_error when the sound output cannot be opened.
    static PlayOutputs make(const PlayOptions& options, bool window,
                            const std::shared_ptr<PlayClocks>& clocks);

    // Writes the logs asked for; returns `exitCode`, made 1 when a log cannot be written.
    int writeLogs(const PlayOptions& options, int exitCode) const;
};

}  // namespace lorvane

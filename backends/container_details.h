#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backends/media_player_protocol.h"

namespace lorvane {

class FormatContext;
class SubtitleReader;
class SubtitleRender;

// What the system player learns from FFmpeg's reading of the container it plays: the audio
// tracks' own words, chapters, CUE tracks and track numbers, which GStreamer does not give in
// the same form. Filled once from the loading thread, read from the main thread.
class ContainerDetails {
  public:
    // FFmpeg's view of `location`, and for a movie with pictures and subtitles (embedded or side
    // files) the reader of those (which keeps a view of the file of its own); each empty when it
    // cannot be made or there is nothing to read. Blocks on the source; `interrupt` makes a
    // network read give up.
    struct Opened {
        std::shared_ptr<FormatContext> context;
        std::shared_ptr<SubtitleReader> subtitles;
    };
    static Opened open(const std::string& location, bool video,
                       const std::shared_ptr<SubtitleRender>& subtitleRender,
                       const std::function<bool()>& interrupt);

    void set(std::shared_ptr<FormatContext> context);

    // The container's description of each audio track, when it lists as many as `count` (the
    // number GStreamer plays); else none.
    std::vector<StreamDescription> audioTrackDescriptions(unsigned count) const;
    bool hasCueSheet() const;
    std::vector<CueTrack> cueSheet() const;
    std::vector<Chapter> chapters() const;
    bool hasChapters() const;
    int track() const;
    int trackCount() const;

  private:
    mutable std::mutex lock_;
    std::shared_ptr<FormatContext> context_;  // guarded by lock_
};

}  // namespace lorvane

#pragma once

#include <memory>
#include <vector>

namespace lorvane {

class FormatContext;
class SubtitleStream;

// Finds the subtitle tracks of an opened container. The engine plays tracks but does not know how
// they are read (embedded packets, side files, their character sets): the subtitle module answers
// and whoever makes the controller hands one in.
class SubtitleStreamSource {
  public:
    virtual ~SubtitleStreamSource() = default;

    // The tracks in menu order. Called once per load, under the controller's lock.
    virtual std::vector<std::shared_ptr<SubtitleStream>> streamsOf(
        const FormatContext& media) const = 0;
};

}  // namespace lorvane

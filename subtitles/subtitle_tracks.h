#pragma once

#include "engine/subtitle_stream_source.h"

namespace lorvane {

// The subtitle tracks the player offers: the container's own first, then those of the side files
// beside it. The first side file that cannot be read ends the scan; what came before it stays.
class SubtitleTracks final : public SubtitleStreamSource {
  public:
    std::vector<std::shared_ptr<SubtitleStream>> streamsOf(
        const FormatContext& media) const override;
};

}  // namespace lorvane

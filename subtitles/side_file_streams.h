#pragma once

#include <memory>
#include <vector>

namespace lorvane {

class FormatContext;
class SubtitleStream;

// The subtitle tracks of the side files beside a media file, side file by side file in folder
// order. The scan stops at the first side file that cannot be opened or whose streams cannot be
// found; `allOpened` tells whether that happened.
struct SideFileStreams {
    std::vector<std::shared_ptr<SubtitleStream>> streams;
    bool allOpened = true;
};

SideFileStreams readSideFileStreams(const FormatContext& media);

}  // namespace lorvane

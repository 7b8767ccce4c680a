#pragma once

#include <memory>
#include <vector>

#include "subtitles/ass_track_renderer.h"

namespace lorvane {

class FormatContext;
class MediaStream;
class Subtitle;
class SubtitleScene;

// The fonts a container carries as attachments (Matroska's), for its scripts.
std::vector<AttachedFont> attachedFonts(const FormatContext& media);

// The scene that draws a subtitle stream: its decoder's header, whether it is plain text, and
// the container's fonts.
std::shared_ptr<SubtitleScene> makeSubtitleScene(const MediaStream& stream,
                                                 std::vector<AttachedFont> fonts);

// Adds a subtitle of `stream` to `scene` with the canvas its pictures are placed on.
void addToScene(SubtitleScene& scene, const MediaStream& stream, const Subtitle& subtitle);

}  // namespace lorvane

#pragma once

#include <memory>
#include <string>

namespace lorvane {

class Subtitle;
struct SubtitleMessage;

// The text a decoded subtitle shows: each text or ASS rectangle's text on its own line (each
// line ending in a line feed), ASS hard breaks as line feeds, picture rectangles left out.
std::string displayText(const Subtitle& subtitle);

// The message shown for a decoded subtitle: its text, from its presentation time for its
// display time.
std::shared_ptr<SubtitleMessage> makeSubtitleMessage(const Subtitle& subtitle);

}  // namespace lorvane

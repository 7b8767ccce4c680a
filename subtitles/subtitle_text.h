#pragma once

#include <memory>
#include <string>

namespace lorvane {

class Subtitle;
struct SubtitleMessage;

// The spoken text of an ASS dialogue text: override blocks ({...}) left out, "\N" as a line
// feed, "\n" and "\h" as spaces.
std::string plainDialogue(const std::string& text);

// The text a decoded subtitle shows: each text or ASS rectangle's text on its own line (each
// line ending in a line feed), as plainDialogue gives it, picture rectangles left out.
std::string displayText(const Subtitle& subtitle);

// The message shown for a decoded subtitle: its text, from its presentation time for its
// display time.
std::shared_ptr<SubtitleMessage> makeSubtitleMessage(const Subtitle& subtitle);

}  // namespace lorvane

#pragma once

#include <string>
#include <string_view>

namespace lorvane {

// The spoken text of a subtitle file's bytes, one line per cue line: for an ASS or SSA script
// only the text of its Dialogue lines, for other formats every line but counters and timings;
// override tags ({...}), markup (<i>) and ASS line breaks (\N) removed. Works on the raw bytes of
// any ASCII-compatible character set.
std::string dialogueText(std::string_view file);

// The words of `text` (separated by ASCII white space) that hold a byte outside ASCII, joined by
// single spaces: what tells one legacy character set from another.
std::string nonAsciiWords(std::string_view text);

}  // namespace lorvane

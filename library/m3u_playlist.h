#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lorvane {

// The entries of an M3U playlist's bytes, in order and as UTF-8: every line (line feed
// separated, one trailing carriage return removed) that is neither empty nor a "#" comment.
// The character set is detected once over all entries together, so that short lines are read
// alike. Entries are names relative to the playlist's folder; resolving them is the caller's.
std::vector<std::string> readM3uEntries(std::string_view bytes);

}  // namespace lorvane

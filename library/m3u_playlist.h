#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lorvane {

// The entries of an M3U playlist's bytes, in order and as UTF-8: every line (line feed
// separated, one trailing carriage return removed) that is neither empty nor a "#" comment.
// The character set is detected once over all entries together, so that short lines are read
// alike. Entries are names relative to the playlist's folder; resolveM3uEntry makes them paths.
std::vector<std::string> readM3uEntries(std::string_view bytes);

// The path an entry of the list at `listPath` names, as players read it: an absolute path or a
// file:// URL (percent-decoded) as it is, anything else relative to the list's folder; "." and
// ".." resolved without touching the disk. Other URLs come back unchanged.
std::string resolveM3uEntry(const std::string& listPath, const std::string& entry);

}  // namespace lorvane

#pragma once

#include <string>

#include "library/media_file.h"

namespace lorvane {

// Fills a library record for a file or URL the library has not seen: its kind, length, tags,
// codecs, picture size and preview. The caller stores the record.
void analyzeMediaFile(const std::string& path, MediaFile& file);

}  // namespace lorvane

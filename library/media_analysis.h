#pragma once

#include <functional>
#include <string>

#include "library/media_file.h"

namespace lorvane {

// Fills a library record for a file or URL the library has not seen: its kind, length, tags,
// codecs, picture size and preview. The caller stores the record.
void analyzeMediaFile(const std::string& path, MediaFile& file);
// The same, for a source whose reads may block (a network address): `interrupt` is asked during
// every blocking read and, once it answers true, the open gives up and the kind stays 0.
void analyzeMediaFile(const std::string& path, MediaFile& file,
                      const std::function<bool()>& interrupt);

}  // namespace lorvane

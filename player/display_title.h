#pragma once

#include <string>

#include <QString>

#include "library/media_file.h"

namespace lorvane {

// The name the player shows for an item: its title, else fileDisplayName() of its file.
QString displayTitle(const MediaFile& file);

// The last part of a file name or address, without the extension of a stream file (whose name is
// all the user gave it), as the list rows show it.
QString fileDisplayName(const std::string& filename);

}  // namespace lorvane

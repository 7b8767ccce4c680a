#pragma once

#include <QString>

#include "library/media_file.h"

namespace lorvane {

// The name the player shows for an item: its title, else the last part of its file name (without
// the extension of a stream file, whose name is all the user gave it).
QString displayTitle(const MediaFile& file);

}  // namespace lorvane

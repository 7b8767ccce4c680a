#pragma once

#include <optional>

#include "engine/deinterlacer.h"

namespace lorvane {

// What a back end does with interlaced pictures: `chosen` when one was given (a command's
// option), else the user's preference, else Automatic.
Deinterlacing deinterlacingFor(std::optional<Deinterlacing> chosen);

}  // namespace lorvane

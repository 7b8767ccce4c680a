/*
 * An explicit choice wins, and the stored preference is then not read; a stored 1 gives Always, 2
 * gives Never, any other number Automatic.
 */
#include "backends/deinterlace_choice.h"

#include "platform/defaults.h"
#include "platform/preference_keys.h"

namespace lorvane {

Deinterlacing deinterlacingFor(std::optional<Deinterlacing> chosen) {
    if (chosen) {
        return *chosen;
    }
    switch (Defaults::integer(kDeinterlacePreference, 0)) {
        case 1:
            return Deinterlacing::Always;
        case 2:
            return Deinterlacing::Never;
        default:
            return Deinterlacing::Automatic;
    }
}

}  // namespace lorvane

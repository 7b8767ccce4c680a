#pragma once

#include <vector>

#include "engine/stream_description.h"

namespace lorvane {

// The subtitle stream shown when the viewer chose none: the first one marked forced (by its
// container, or "Forced" in its title) in the language of the sound being played, since it
// carries what the sound does not say in that language (signs, foreign dialogue); -1 when there
// is none or the sound's language is not known.
int forcedSubtitleStream(const std::vector<StreamDescription>& subtitles,
                         const StreamDescription& audio);

}  // namespace lorvane

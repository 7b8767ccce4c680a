/*
 * Frees the owned decoder context; FFmpeg accepts a null one.
 */
#include "engine/codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace lorvane {

Codec::~Codec() {
    avcodec_free_context(&context_);
}

}  // namespace lorvane

#include "engine/scaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace lorvane {

std::shared_ptr<Scaler> Scaler::create(int sourceWidth, int sourceHeight,
                                       AVPixelFormat sourceFormat, int targetWidth,
                                       int targetHeight, AVPixelFormat targetFormat) {
    SwsContext* context =
        sws_getContext(sourceWidth, sourceHeight, sourceFormat, targetWidth, targetHeight,
                       targetFormat, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!context) {
        return {};
    }
    return std::shared_ptr<Scaler>(new Scaler(context));
}

Scaler::~Scaler() {
    sws_freeContext(context_);
}

}  // namespace lorvane

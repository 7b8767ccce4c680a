#include "output/video_geometry.h"

namespace lorvane {

VideoGeometry VideoGeometry::compute(uint32_t width, uint32_t height, uint32_t stride,
                                     uint32_t viewWidth, uint32_t viewHeight, bool fill) {
    VideoGeometry geometry;
    if (width == 0 || height == 0 || stride == 0 || viewWidth == 0 || viewHeight == 0) {
        return geometry;
    }
    double aspect =
        (width == 1440 && height == 1080) ? 16.0 / 9.0 : static_cast<double>(width) / height;
    aspect /= static_cast<double>(viewWidth) / viewHeight;
    double x = aspect;
    double y = 1;
    if ((fill && aspect <= 1) || (!fill && aspect >= 1)) {
        x = 1;
        y = 1 / aspect;
    }
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    geometry.positions = {-fx, -fy, fx, -fy, -fx, fy, fx, fy};
    // Only `width` of each `stride`-long texture row is picture; the first row is the top.
    const auto s = static_cast<float>(static_cast<double>(width) / stride);
    geometry.textureCoordinates = {0, 1, s, 1, 0, 0, s, 0};
    return geometry;
}

}  // namespace lorvane

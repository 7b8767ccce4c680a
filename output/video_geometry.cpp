#include "output/video_geometry.h"

namespace lorvane {

VideoGeometry VideoGeometry::compute(uint32_t width, uint32_t height, uint32_t stride,
                                     uint32_t viewWidth, uint32_t viewHeight, bool fill,
                                     const PictureShape& shape) {
    VideoGeometry geometry;
    if (width == 0 || height == 0 || stride == 0 || viewWidth == 0 || viewHeight == 0) {
        return geometry;
    }
    const bool square = shape.sampleAspect() == 1.0;
    double aspect = (square && width == 1440 && height == 1080)
                        ? 16.0 / 9.0
                        : static_cast<double>(width) * shape.sampleAspect() / height;
    const int quarterTurns = ((shape.rotation / 90) % 4 + 4) % 4;
    if (quarterTurns % 2 == 1) {
        aspect = 1 / aspect;
    }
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
    // Only `width` of each `stride`-long texture row is picture; the first row is the top. The
    // picture's corners, clockwise from its top left, move round by one corner a quarter turn.
    const auto s = static_cast<float>(static_cast<double>(width) / stride);
    const float corners[4][2] = {{0, 0}, {s, 0}, {s, 1}, {0, 1}};
    const auto shown = [&](int corner) { return corners[(corner - quarterTurns + 4) % 4]; };
    const int strip[4] = {3, 2, 0, 1};  // bottom left, bottom right, top left, top right
    for (int i = 0; i < 4; ++i) {
        geometry.textureCoordinates[2 * i] = shown(strip[i])[0];
        geometry.textureCoordinates[2 * i + 1] = shown(strip[i])[1];
    }
    return geometry;
}

}  // namespace lorvane

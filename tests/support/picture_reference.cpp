/*
 * Gives tests a reference picture and ways to compare it with what the player drew. ffmpeg decodes
 * a chosen picture to raw bytes, while KeptPictureRender copies one drawn picture into tight
 * planes. outputRgba() turns such planes into RGBA, and largestRegionDifference() compares two
 * RGBA pictures by the mean colours of a grid, which evens out small differences between single
 * pixels. The render's state is under one lock, so drawing and reading may happen on different
 * threads.
 */
#include "support/picture_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lorvane::test {

std::vector<uint8_t> ffmpegPicture(const std::string& path, const std::string& filters,
                                   const std::string& pixelFormat, int index) {
    std::string chain = filters.empty() ? "" : filters + ",";
    // The comma inside eq() is escaped because a bare one would start the next filter. With
    // filters "hflip" and index 3 the chain is hflip,select=eq(n\,3), so the index counts pictures
    // after the filters.
    chain += "select=eq(n\\," + std::to_string(index) + ")";
    const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -vf \"" + chain +
                                "\" -frames:v 1 -pix_fmt " + pixelFormat + " -f rawvideo -";
    std::vector<uint8_t> bytes;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return bytes;
    }
    uint8_t block[65536];
    std::size_t read = 0;
    while ((read = std::fread(block, 1, sizeof block, pipe)) > 0) {
        bytes.insert(bytes.end(), block, block + read);
    }
    // Bytes from a failed run are dropped, so a partial picture is never returned. An index past
    // the end may still end well, with no bytes.
    return pclose(pipe) == 0 ? bytes : std::vector<uint8_t>{};
}

Colour regionMean(const std::vector<uint8_t>& rgba, int width, int left, int top, int right,
                  int bottom) {
    Colour sum;
    // At least 1, so an empty rectangle gives black instead of a division by zero.
    const double count = std::max(1, (right - left) * (bottom - top));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
            sum.r += rgba[at];
            sum.g += rgba[at + 1];
            sum.b += rgba[at + 2];
        }
    }
    return {sum.r / count, sum.g / count, sum.b / count};
}

std::vector<uint8_t> outputRgba(const std::vector<uint8_t>& yuv, int width, int height) {
    // Filled with 255 so that alpha is opaque; the loop writes only the three colours.
    std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 255);
    // Odd sizes round up: a 5x3 picture has 3x2 chroma planes, so it needs 15 + 2 * 6 = 27 bytes.
    // Fewer give an empty result.
    const int chromaWidth = (width + 1) / 2;
    const std::size_t lumaSize = static_cast<std::size_t>(width) * height;
    const std::size_t chromaSize = static_cast<std::size_t>(chromaWidth) * ((height + 1) / 2);
    if (yuv.size() < lumaSize + 2 * chromaSize) {
        return {};
    }
    const auto channel = [](double value) {
        return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each chroma sample serves a block of 2x2 pixels: with 3 chroma columns, pixel x 3, y
            // 2 uses sample 1 * 3 + 1 = 4.
            const std::size_t c = static_cast<std::size_t>(y / 2) * chromaWidth + x / 2;
            const double fy = yuv[static_cast<std::size_t>(y) * width + x] / 255.0;
            // Chroma is shifted by 0.5 to be signed around zero; luma is used over 0 to 255 as it
            // stands.
            const double fu = yuv[lumaSize + c] / 255.0 - 0.5;
            const double fv = yuv[lumaSize + chromaSize + c] / 255.0 - 0.5;
            uint8_t* out = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            out[0] = channel(fy + 1.5958 * fv);
            out[1] = channel(fy - 0.39173 * fu - 0.81290 * fv);
            out[2] = channel(fy + 2.017 * fu);
        }
    }
    return rgba;
}

// Both pictures must hold width * height RGBA pixels, as no size is checked here.
double largestRegionDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                               int width, int height, int columns, int rows) {
    double largest = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Multiplying before dividing makes neighbouring regions meet without gap or overlap:
            // width 10 in 3 columns gives 0-3, 3-6 and 6-10.
            const int left = column * width / columns, right = (column + 1) * width / columns;
            const int top = row * height / rows, bottom = (row + 1) * height / rows;
            const Colour x = regionMean(a, width, left, top, right, bottom);
            const Colour y = regionMean(b, width, left, top, right, bottom);
            largest =
                std::max({largest, std::abs(x.r - y.r), std::abs(x.g - y.g), std::abs(x.b - y.b)});
        }
    }
    return largest;
}

// Needs at least two rows, since it divides by the height - 1 pairs. Rows of 10, 20 and 10 give
// 10. Padding beyond the width is not read.
double rowDifference(const uint8_t* luma, int width, int height, int stride) {
    double sum = 0;
    for (int y = 0; y + 1 < height; ++y) {
        const uint8_t* row = luma + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            sum += std::abs(int(row[x]) - int(row[x + stride]));
        }
    }
    return sum / (static_cast<double>(width) * (height - 1));
}

void KeptPictureRender::setShape(const PictureShape& shape) {
    std::lock_guard guard(lock_);
    shape_ = shape;
}

void KeptPictureRender::draw(const uint8_t* luma, const uint8_t* blue, const uint8_t* red,
                             uint32_t width, uint32_t height, uint32_t stride) {
    std::lock_guard guard(lock_);
    // A call without luma is not counted, as the test ends before the increment. With `wanted` 2,
    // the third call with luma is kept and later ones leave it untouched.
    if (!luma || drawn_++ != wanted_) {
        return;
    }
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    // The shape in force at this picture is kept apart, as setShape() may change shape_ for later
    // ones.
    keptShape_ = shape_;
    const uint32_t chromaWidth = (width + 1) / 2;
    const uint8_t* planes[3] = {luma, blue, red};
    planes_.clear();
    for (int i = 0; i < 3; ++i) {
        const uint32_t columns = i == 0 ? width : chromaWidth;
        const uint32_t rows = i == 0 ? height : (height + 1) / 2;
        // Source rows are stepped by stride but copied by width, which drops the padding. For
        // width 5 and stride 8, chroma rows start 4 bytes apart and 3 bytes of each are kept.
        const uint32_t rowBytes = i == 0 ? stride : stride / 2;
        for (uint32_t row = 0; row < rows; ++row) {
            const uint8_t* start = planes[i] + static_cast<std::size_t>(row) * rowBytes;
            planes_.insert(planes_.end(), start, start + columns);
        }
    }
    kept_ = true;
}

bool KeptPictureRender::kept() {
    std::lock_guard guard(lock_);
    return kept_;
}

// Returns a copy, made under the lock. Before kept() is true it is empty, and the sizes are 0.
std::vector<uint8_t> KeptPictureRender::yuv420() {
    std::lock_guard guard(lock_);
    return planes_;
}

int KeptPictureRender::width() {
    std::lock_guard guard(lock_);
    return width_;
}

int KeptPictureRender::height() {
    std::lock_guard guard(lock_);
    return height_;
}

PictureShape KeptPictureRender::shape() {
    std::lock_guard guard(lock_);
    return keptShape_;
}

}  // namespace lorvane::test

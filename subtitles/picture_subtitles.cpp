#include "subtitles/picture_subtitles.h"

#include <algorithm>
#include <array>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace lorvane {

namespace {

// A palette entry (0xAARRGGBB in the machine's order) as premultiplied RGBA.
std::array<uint8_t, 4> premultiplied(uint32_t argb) {
    const uint32_t alpha = argb >> 24;
    return {static_cast<uint8_t>(((argb >> 16) & 0xFF) * alpha / 255),
            static_cast<uint8_t>(((argb >> 8) & 0xFF) * alpha / 255),
            static_cast<uint8_t>((argb & 0xFF) * alpha / 255), static_cast<uint8_t>(alpha)};
}

std::vector<uint8_t> convertRect(const AVSubtitleRect& rect) {
    std::vector<uint8_t> rgba(static_cast<std::size_t>(rect.w) * rect.h * 4);
    const auto* palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
    for (int y = 0; y < rect.h; ++y) {
        for (int x = 0; x < rect.w; ++x) {
            const uint8_t index = rect.data[0][y * rect.linesize[0] + x];
            const auto colour =
                index < rect.nb_colors ? premultiplied(palette[index]) : std::array<uint8_t, 4>{};
            std::copy(colour.begin(), colour.end(), &rgba[(y * rect.w + x) * 4]);
        }
    }
    return rgba;
}

}  // namespace

void PictureSubtitles::add(const AVSubtitle& subtitle, int64_t time, uint32_t canvasWidth,
                           uint32_t canvasHeight) {
    const int64_t start = time + static_cast<int64_t>(subtitle.start_display_time) * 1'000'000;
    // A seek back decodes the same sets again: what starts here or later is decoded anew.
    std::erase_if(pictures_, [&](const Picture& picture) { return picture.start >= start; });
    for (auto& picture : pictures_) {
        picture.end = std::min(picture.end, start);
    }
    const int64_t end = subtitle.end_display_time == UINT32_MAX ||
                                subtitle.end_display_time <= subtitle.start_display_time
                            ? kForever
                            : time + static_cast<int64_t>(subtitle.end_display_time) * 1'000'000;
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        const AVSubtitleRect& rect = *subtitle.rects[i];
        if (rect.type != SUBTITLE_BITMAP || rect.w <= 0 || rect.h <= 0 || !rect.data[0] ||
            !rect.data[1]) {
            continue;
        }
        Picture picture;
        picture.start = start;
        picture.end = end;
        picture.x = rect.x;
        picture.y = rect.y;
        picture.width = rect.w;
        picture.height = rect.h;
        picture.canvasWidth = canvasWidth;
        picture.canvasHeight = canvasHeight;
        picture.rgba = convertRect(rect);
        picture.forced = (rect.flags & AV_SUBTITLE_FLAG_FORCED) != 0;
        picture.id = nextId_++;
        pictures_.push_back(std::move(picture));
    }
}

std::vector<uint64_t> PictureSubtitles::shownAt(int64_t time) const {
    std::vector<uint64_t> ids;
    for (const auto& picture : pictures_) {
        if (picture.start <= time && time < picture.end) {
            ids.push_back(picture.id);
        }
    }
    return ids;
}

void PictureSubtitles::draw(int64_t time, uint32_t width, uint32_t height,
                            std::vector<uint8_t>& rgba, uint32_t& usedTop,
                            uint32_t& usedBottom) const {
    for (const auto& picture : pictures_) {
        if (picture.start > time || time >= picture.end) {
            continue;
        }
        // The decoder's canvas covers the whole video, whatever its own size.
        const double sx = picture.canvasWidth ? double(width) / picture.canvasWidth : 1.0;
        const double sy = picture.canvasHeight ? double(height) / picture.canvasHeight : 1.0;
        const int left = static_cast<int>(picture.x * sx);
        const int top = static_cast<int>(picture.y * sy);
        const int right = std::min<int>(width, static_cast<int>((picture.x + picture.width) * sx));
        const int bottom =
            std::min<int>(height, static_cast<int>((picture.y + picture.height) * sy));
        if (bottom > std::max(top, 0)) {
            usedTop = std::min(usedTop, static_cast<uint32_t>(std::max(top, 0)));
            usedBottom = std::max(usedBottom, static_cast<uint32_t>(bottom));
        }
        for (int y = std::max(top, 0); y < bottom; ++y) {
            const int sourceRow = std::min(picture.height - 1, static_cast<int>((y - top) / sy));
            for (int x = std::max(left, 0); x < right; ++x) {
                const int sourceColumn =
                    std::min(picture.width - 1, static_cast<int>((x - left) / sx));
                const uint8_t* source =
                    &picture.rgba[(sourceRow * picture.width + sourceColumn) * 4];
                uint8_t* target = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                const uint32_t keep = 255 - source[3];
                for (int c = 0; c < 4; ++c) {
                    target[c] = static_cast<uint8_t>(source[c] + target[c] * keep / 255);
                }
            }
        }
    }
}

}  // namespace lorvane

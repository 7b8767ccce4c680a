/*
 * Collects decoded subtitles on one side and paints them into an RGBA canvas on the other. Text
 * lines wait in a list until the next compose() passes them to the libass renderer, while pictures
 * go straight into their own store. compose() compares what is due with what it drew last and
 * touches the canvas only when something differs. One lock covers both sides, so adding and
 * painting do not overlap.
 */
#include "subtitles/subtitle_scene.h"

#include <algorithm>

#include "engine/subtitle.h"

extern "C" {
#include <ass/ass.h>
#include <libavcodec/avcodec.h>
}

namespace lorvane {

SubtitleScene::SubtitleScene(std::string header, bool plainText, std::vector<AttachedFont> fonts)
    : header_(std::move(header)),
      plainText_(plainText),
      style_(SubtitleStyle::current()),
      fonts_(std::move(fonts)) {}

SubtitleScene::~SubtitleScene() = default;

void SubtitleScene::add(const Subtitle& subtitle, uint32_t canvasWidth, uint32_t canvasHeight) {
    const AVSubtitle& decoded = subtitle.subtitle();
    const int64_t time = subtitle.presentationTime();
    std::lock_guard guard(lock_);
    bool pictures = decoded.num_rects == 0;  // an empty set clears the pictures shown
    for (unsigned i = 0; i < decoded.num_rects; ++i) {
        const AVSubtitleRect& rect = *decoded.rects[i];
        if (rect.type == SUBTITLE_BITMAP) {
            pictures = true;
        } else if (rect.type == SUBTITLE_ASS && rect.ass) {
            // Times become milliseconds. A subtitle at 5,000,000,000 ns with display times 200 and
            // 2200 starts at 5200 and lasts 2000.
            const int64_t startMs =
                time / 1'000'000 + static_cast<int64_t>(decoded.start_display_time);
            const int64_t durationMs = static_cast<int64_t>(decoded.end_display_time) -
                                       static_cast<int64_t>(decoded.start_display_time);
            waiting_.push_back({rect.ass, startMs, durationMs});
        }
    }
    if (pictures) {
        pictures_.add(decoded, time, canvasWidth, canvasHeight);
    }
}

void SubtitleScene::seeked() {
    std::lock_guard guard(lock_);
    pictures_.clear();
}

// The caller holds lock_. The renderer is made once, so its fonts can be moved out of fonts_.
AssTrackRenderer& SubtitleScene::text() {
    if (!text_) {
        text_ = std::make_unique<AssTrackRenderer>(header_, plainText_, std::move(fonts_), style_);
    }
    for (const auto& line : waiting_) {
        text_->addEvent(line.text, line.startMs, line.durationMs);
    }
    waiting_.clear();
    return *text_;
}

bool SubtitleScene::compose(int64_t time, uint32_t width, uint32_t height, SubtitleCanvas& canvas) {
    std::lock_guard guard(lock_);
    if (width == 0 || height == 0) {
        return false;
    }
    ASS_Image* images = nullptr;
    bool textChanged = false;
    // A track that has only pictures never gets here, and so is spared the libass setup.
    if (text_ || !waiting_.empty()) {
        // The position follows the user's moves while the track plays.
        textChanged = text().setPosition(SubtitleStyle::current().position);
        images = text().render(time / 1'000'000, static_cast<int>(width), static_cast<int>(height),
                               textChanged);
    }
    auto shown = pictures_.shownAt(time);
    const bool sized = canvas.width == width && canvas.height == height;
    if (sized && !textChanged && shown == composedPictures_ &&
        composedText_ == (images != nullptr)) {
        // False tells the caller that the canvas still holds the right picture.
        return false;
    }
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    if (sized && canvas.rgba.size() == row * height) {
        // Only what the last moment drew is wiped: a full clear of a 4K canvas costs more than
        // drawing the lines.
        const uint32_t bottom = std::min(canvas.usedBottom, height);
        // For a canvas 3840 wide a row is 15,360 bytes, so used rows 1900 to 2000 mean wiping
        // 1,536,000 bytes out of 33,177,600 at height 2160.
        if (canvas.usedTop < bottom) {
            std::fill(canvas.rgba.begin() + static_cast<std::ptrdiff_t>(canvas.usedTop * row),
                      canvas.rgba.begin() + static_cast<std::ptrdiff_t>(bottom * row), 0);
        }
    } else {
        canvas.width = width;
        canvas.height = height;
        canvas.rgba.assign(row * height, 0);
    }
    // An empty range, top below bottom, which the drawing narrows to the rows it touches. If
    // nothing is drawn it stays empty and the next wipe is skipped.
    canvas.usedTop = height;
    canvas.usedBottom = 0;
    pictures_.draw(time, width, height, canvas.rgba, canvas.usedTop, canvas.usedBottom);
    for (const ASS_Image* image = images; image; image = image->next) {
        // An image at -10 with height 30 covers rows 0 to 20; one wholly outside the picture gives
        // an empty span and is not counted.
        const int top = std::clamp(image->dst_y, 0, static_cast<int>(height));
        const int bottom = std::clamp(image->dst_y + image->h, 0, static_cast<int>(height));
        if (top < bottom) {
            canvas.usedTop = std::min(canvas.usedTop, static_cast<uint32_t>(top));
            canvas.usedBottom = std::max(canvas.usedBottom, static_cast<uint32_t>(bottom));
        }
    }
    blendAssImages(images, width, height, canvas.rgba);
    canvas.blank = images == nullptr && shown.empty();
    // Moved only after blank has been worked out from it.
    composedPictures_ = std::move(shown);
    composedText_ = images != nullptr;
    return true;
}

}  // namespace lorvane

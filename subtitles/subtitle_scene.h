#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/subtitle_composer.h"
#include "subtitles/ass_track_renderer.h"
#include "subtitles/picture_subtitles.h"
#include "subtitles/subtitle_style.h"

struct AVSubtitle;

namespace lorvane {

class Subtitle;

// One track as drawn over the video: its text events through libass (several at once, each
// with its own place and end), its pictures by display set. The decoder's thread adds what it
// decodes; the painting thread composes the moment it shows.
class SubtitleScene : public SubtitleComposer {
  public:
    // `header` is the decoder's script header, `plainText` whether the track has no styles of
    // its own; `fonts` are the container's attached fonts. The user's style is the current one.
    SubtitleScene(std::string header, bool plainText, std::vector<AttachedFont> fonts);
    ~SubtitleScene() override;

    // A decoded subtitle, on a canvasWidth x canvasHeight canvas for pictures (0: the video's).
    void add(const Subtitle& subtitle, uint32_t canvasWidth, uint32_t canvasHeight);
    // After a seek: the pictures are decoded again from the new place. (Text events stay: they
    // are keyed by their read order and shown only at their own times.)
    void seeked();

    bool compose(int64_t time, uint32_t width, uint32_t height, SubtitleCanvas& canvas) override;

  private:
    AssTrackRenderer& text();

    struct Line {
        std::string text;
        int64_t startMs, durationMs;
    };

    const std::string header_;
    const bool plainText_;
    const SubtitleStyle style_;
    std::mutex lock_;  // guards everything below
    std::vector<AttachedFont> fonts_;
    // libass is set up (fontconfig's scan included) on the painting thread at the first text.
    std::unique_ptr<AssTrackRenderer> text_;
    std::vector<Line> waiting_;
    PictureSubtitles pictures_;
    std::vector<uint64_t> composedPictures_;
    bool composedText_ = false;
};

}  // namespace lorvane

/*
 * Draws subtitles through libass, for ASS scripts and for plain text that is given a generated
 * script header. The constructor creates the library, renderer and track and loads the header,
 * addEvent then feeds the track, and render returns the images for one moment. blendAssImages is a
 * separate step that mixes those images into an RGBA buffer. The three libass handles are owned by
 * the object and freed together in release().
 */
#include "subtitles/ass_track_renderer.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

extern "C" {
#include <ass/ass.h>
}

namespace lorvane {

namespace {

// The plain-text script's own frame: what its sizes and margins mean.
constexpr int kPlainHeight = 288;

// libass reports font matching and shaping at length; only its errors are worth a line.
void libassMessage(int level, const char* format, va_list arguments, void*) {
    // libass counts levels upward from 0, the most severe, so 0 and 1 are printed.
    if (level > 1) {
        return;
    }
    std::fputs("libass: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
}

// 0xRRGGBBAA as ASS writes it: &HAABBGGRR with the alpha counting transparency.
std::string assColour(uint32_t rgba) {
    // Opaque orange, 0xFF8000FF, becomes &H000080FF: the alpha FF turns into transparency 00 and
    // the colour bytes swap ends. Ten characters and the terminator fit the buffer.
    char text[16];
    std::snprintf(text, sizeof text, "&H%02X%02X%02X%02X", 255 - (rgba & 0xFF), (rgba >> 8) & 0xFF,
                  (rgba >> 16) & 0xFF, rgba >> 24);
    return text;
}

// The numeric form keeps the order red, green, blue and only inverts the last byte: 0xFF8000FF
// becomes 0xFF800000.
uint32_t libassColour(uint32_t rgba) {
    return (rgba & 0xFFFFFF00u) | (255 - (rgba & 0xFF));
}

// A size of 24 gives 18 units of the plain script's frame; zero or less counts as 1 and gives
// 0.75.
double plainFontSize(const SubtitleStyle& style) {
    return std::max(1, style.fontSize) * 0.75;
}

// The lines' height above the bottom comes from the position, set apart from the header.
constexpr int kPlainMarginV = 12;

}  // namespace

std::string AssTrackRenderer::plainTextHeader(const SubtitleStyle& style) {
    const double size = plainFontSize(style);
    char styleLine[512];
    // The values must stay in the order of the Format line below. The outline is a ninth of the
    // font size but at least 1, so a size of 18 gets 2.00. Alignment 2 puts the text at the bottom
    // centre.
    std::snprintf(styleLine, sizeof styleLine,
                  "Style: Default,sans-serif,%.2f,%s,%s,%s,&H80000000,0,0,0,0,100,100,0,0,1,"
                  "%.2f,0,2,16,16,%d,1\n",
                  size, assColour(style.textColour).c_str(), assColour(style.textColour).c_str(),
                  assColour(style.borderColour).c_str(), std::max(1.0, size / 9), kPlainMarginV);
    return std::string("[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: ") +
           std::to_string(kPlainHeight) +
           "\nScaledBorderAndShadow: yes\nWrapStyle: 0\n\n[V4+ Styles]\n"
           "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
           "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
           "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n" +
           styleLine +
           "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
           "Effect, Text\n";
}

AssTrackRenderer::AssTrackRenderer(const std::string& header, bool plainText,
                                   std::vector<AttachedFont> fonts, const SubtitleStyle& style) {
    library_ = ass_library_init();
    if (!library_) {
        throw std::runtime_error("libass: no library");
    }
    ass_set_message_cb(library_, libassMessage, nullptr);
    // Fonts a script carries in its own [Fonts] section are used as well.
    ass_set_extract_fonts(library_, 1);
    // libass copies each font's name and data, so the vector may go when the constructor ends.
    for (const auto& font : fonts) {
        ass_add_font(library_, font.name.c_str(), font.data.data(),
                     static_cast<int>(font.data.size()));
    }
    renderer_ = ass_renderer_init(library_);
    track_ = ass_new_track(library_);
    if (!renderer_ || !track_) {
        // A constructor that throws gets no destructor call, so whatever was created is freed
        // here.
        release();
        throw std::runtime_error("libass: no renderer");
    }
    ass_set_fonts(renderer_, nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    // An ASS track without a header falls back to the generated one, so its events still have a
    // style to use.
    std::string script = plainText || header.empty() ? plainTextHeader(style) : header;
    ass_process_codec_private(track_, script.data(), static_cast<int>(script.size()));
    // The generated plain-text header already carries the user's style and needs no override.
    if (!plainText && style.overrideAssStyles) {
        applyOverride(style);
    }
}

AssTrackRenderer::~AssTrackRenderer() {
    release();
}

// The renderer and track were made from the library, so the library goes last. Each handle is
// cleared once freed, so a second call does nothing.
void AssTrackRenderer::release() {
    if (track_) {
        ass_free_track(track_);
        track_ = nullptr;
    }
    if (renderer_) {
        ass_renderer_done(renderer_);
        renderer_ = nullptr;
    }
    if (library_) {
        ass_library_done(library_);
        library_ = nullptr;
    }
}

// The user's colours, border and size replace the script's; positions, alignment and animation
// stay the script's.
void AssTrackRenderer::applyOverride(const SubtitleStyle& style) {
    ASS_Style user = {};
    user.FontName = const_cast<char*>("sans-serif");
    user.FontSize = plainFontSize(style);
    user.PrimaryColour = libassColour(style.textColour);
    user.SecondaryColour = libassColour(style.textColour);
    user.OutlineColour = libassColour(style.borderColour);
    // Black at half transparency, the same shade the plain header writes as &H80000000.
    user.BackColour = 0x00000080;
    user.BorderStyle = 1;
    user.Outline = std::max(1.0, user.FontSize / 9);
    // Scales are factors in this struct, where the header's text has the percentage 100. The font
    // size bit below also takes over scales and letter spacing, so a scale left at zero would
    // spoil the text.
    user.ScaleX = 1;
    user.ScaleY = 1;
    user.Alignment = 2;
    user.MarginV = kPlainMarginV;
    ass_set_selective_style_override(renderer_, &user);
    ass_set_selective_style_override_enabled(
        renderer_, ASS_OVERRIDE_BIT_COLORS | ASS_OVERRIDE_BIT_BORDER |
                       ASS_OVERRIDE_BIT_FONT_SIZE_FIELDS | ASS_OVERRIDE_BIT_FONT_NAME);
}

// The line is an event as containers store it, with its read order first and no times, such as
// "0,0,Default,,0,0,0,,Hello". The times come separately, in milliseconds.
void AssTrackRenderer::addEvent(const std::string& line, int64_t startMs, int64_t durationMs) {
    // libass keeps its own copy and drops an event whose read order it already holds, so a seek
    // back that decodes the same events again adds nothing twice.
    ass_process_chunk(track_, const_cast<char*>(line.data()), static_cast<int>(line.size()),
                      startMs, durationMs);
}

// Positions grow downward, while libass counts its line position upward from the bottom, hence the
// subtraction: the lowest position gives 0, the normal place. Returns true only if the clamped
// value differs from the one held.
bool AssTrackRenderer::setPosition(int position) {
    position =
        std::clamp(position, SubtitleStyle::kHighestPosition, SubtitleStyle::kLowestPosition);
    if (position == position_) {
        return false;
    }
    position_ = position;
    ass_set_line_position(renderer_, SubtitleStyle::kLowestPosition - position);
    return true;
}

// The images belong to the renderer and last only until its next frame, so blend or copy them
// first; null means nothing to show. `changed` is raised but never cleared here, so one flag can
// gather several calls and the caller must reset it.
ass_image* AssTrackRenderer::render(int64_t ms, int width, int height, bool& changed) {
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        ass_set_frame_size(renderer_, width, height);
        ass_set_storage_size(renderer_, width, height);
    }
    int change = 0;
    ASS_Image* images = ass_render_frame(renderer_, track_, ms, &change);
    changed = changed || change != 0;
    return images;
}

// `rgba` must hold width * height * 4 bytes. Images are laid down in list order, later ones over
// earlier ones, and a null list leaves the buffer as it was. Over a buffer of zeros the colours
// come out multiplied by their alpha: white at strength 128 gives 128 in all four channels.
void blendAssImages(const ass_image* images, uint32_t width, uint32_t height,
                    std::vector<uint8_t>& rgba) {
    for (const ASS_Image* image = images; image; image = image->next) {
        const uint32_t colour = image->color;
        const uint32_t opacity = 255 - (colour & 0xFF);
        const uint32_t red = colour >> 24, green = (colour >> 16) & 0xFF,
                       blue = (colour >> 8) & 0xFF;
        for (int y = 0; y < image->h; ++y) {
            const int row = image->dst_y + y;
            // An image may reach past the frame; its outer rows and columns are skipped, which
            // keeps the index inside the buffer.
            if (row < 0 || row >= static_cast<int>(height)) {
                continue;
            }
            for (int x = 0; x < image->w; ++x) {
                const int column = image->dst_x + x;
                if (column < 0 || column >= static_cast<int>(width)) {
                    continue;
                }
                // The strength is the glyph's coverage times the colour's opacity: coverage 200 at
                // opacity 128 gives 100. Red 255 over a stored 50 then becomes (25500 + 50 * 155)
                // / 255 = 130.
                const uint32_t k = image->bitmap[y * image->stride + x] * opacity / 255;
                if (k == 0) {
                    continue;
                }
                uint8_t* pixel = &rgba[(static_cast<std::size_t>(row) * width + column) * 4];
                const uint32_t keep = 255 - k;
                pixel[0] = static_cast<uint8_t>((red * k + pixel[0] * keep) / 255);
                pixel[1] = static_cast<uint8_t>((green * k + pixel[1] * keep) / 255);
                pixel[2] = static_cast<uint8_t>((blue * k + pixel[2] * keep) / 255);
                pixel[3] = static_cast<uint8_t>(k + pixel[3] * keep / 255);
            }
        }
    }
}

}  // namespace lorvane

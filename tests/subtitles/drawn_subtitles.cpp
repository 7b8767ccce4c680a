#include "drawn_subtitles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/format_context.h"
#include "engine/packet.h"
#include "engine/subtitle_message.h"
#include "engine/subtitle_stream.h"
#include "subtitles/subtitle_tracks.h"
#include "support/test_media.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane::test {

namespace {

bool isKind(const uint8_t* p, DrawnPicture::Kind kind) {
    const int r = p[0], g = p[1], b = p[2];
    switch (kind) {
        case DrawnPicture::Kind::White:
            return r > 200 && g > 200 && b > 200;
        case DrawnPicture::Kind::Red:
            return r > 180 && g < 90 && b < 90;
        case DrawnPicture::Kind::Green:
            return g > 150 && r < 110 && b < 110;
        case DrawnPicture::Kind::Yellow:
            return r > 180 && g > 180 && b < 90;
        case DrawnPicture::Kind::Coloured:
            // A bright colour unlike the grey picture: the fill of a glyph or of a picture, not
            // the dark outlines, bars or the softened edges a converted picture has.
            return std::abs(r - 0x40) + std::abs(g - 0x40) + std::abs(b - 0x40) > 40 &&
                   std::max({r, g, b}) > 100;
    }
    return false;
}

}  // namespace

int DrawnPicture::count(Region region, Kind kind) const {
    int found = 0;
    for (int y = std::max(region.top, 0); y < std::min(region.bottom, height); ++y) {
        for (int x = std::max(region.left, 0); x < std::min(region.right, width); ++x) {
            found += isKind(&rgba[(static_cast<std::size_t>(y) * width + x) * 4], kind);
        }
    }
    return found;
}

void DrawnPicture::save(const std::string& path) const {
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f rawvideo -pix_fmt rgba -s " +
                                std::to_string(width) + "x" + std::to_string(height) +
                                " -i - -frames:v 1 '" + path + "'";
    if (FILE* pipe = popen(command.c_str(), "w")) {
        fwrite(rgba.data(), 1, rgba.size(), pipe);
        pclose(pipe);
    }
}

DrawnPicture mpvReference(const std::string& path, int track, double seconds) {
    // Played from the start rather than seeked to: after a seek into a transport stream mpv
    // shows no DVB page that began before the target. The test films run at 25 pictures a second.
    const auto folder = scratchFolder("mpv_reference");
    const int frames = static_cast<int>(seconds * 25 + 0.5) + 1;
    const std::string command =
        "mpv --no-config --really-quiet --ao=null --vo=image --vo-image-format=png "
        "--vo-image-outdir='" +
        folder.string() + "' --sid=" + std::to_string(track + 1) +
        " --frames=" + std::to_string(frames) + " '" + path + "'";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("mpv failed: " + command);
    }
    char name[32];
    std::snprintf(name, sizeof name, "%08d.png", frames);
    const std::string png = (folder / name).string();
    FILE* pipe = popen(
        ("ffmpeg -nostdin -loglevel error -i '" + png + "' -f rawvideo -pix_fmt rgba -").c_str(),
        "r");
    if (!pipe) {
        throw std::runtime_error("no ffmpeg");
    }
    DrawnPicture picture;
    uint8_t buffer[65536];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        picture.rgba.insert(picture.rgba.end(), buffer, buffer + got);
    }
    pclose(pipe);
    // Every reference picture here is of the 320 x 240 test films.
    picture.width = 320;
    picture.height = 240;
    if (picture.rgba.size() != 320u * 240u * 4u) {
        throw std::runtime_error("unexpected reference size for " + path);
    }
    return picture;
}

std::vector<bool> subtitleCells(const DrawnPicture& picture, int columns, int rows) {
    std::vector<bool> cells;
    const int cellWidth = picture.width / columns, cellHeight = picture.height / rows;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const DrawnPicture::Region cell = {column * cellWidth, row * cellHeight,
                                               (column + 1) * cellWidth, (row + 1) * cellHeight};
            cells.push_back(picture.count(cell, DrawnPicture::Kind::Coloured) > 12);
        }
    }
    return cells;
}

struct SubtitleDrawing::State {
    std::shared_ptr<FormatContext> container;
    std::shared_ptr<SubtitleStream> stream;
    HeadlessGLTarget target;
    GLVideoRender render;
    State(int width, int height)
        : target(width, height),
          render(static_cast<uint32_t>(width), static_cast<uint32_t>(height)) {}
};

SubtitleDrawing::SubtitleDrawing(const std::string& path, int track, int targetWidth,
                                 int targetHeight)
    : state_(std::make_unique<State>(targetWidth, targetHeight)) {
    state_->container = FormatContext::open(path);
    if (!state_->container || !state_->container->findStreams()) {
        throw std::runtime_error("cannot open " + path);
    }
    const int64_t start = state_->container->context()->start_time;
    startTime_ = start == AV_NOPTS_VALUE ? 0 : start * 1000;
    const auto streams = SubtitleTracks().streamsOf(*state_->container);
    if (track < 0 || static_cast<std::size_t>(track) >= streams.size()) {
        throw std::runtime_error("no subtitle track " + std::to_string(track) + " in " + path);
    }
    auto& stream = state_->stream = streams[static_cast<std::size_t>(track)];
    stream->seek(0);
    std::shared_ptr<SubtitleMessage> message;
    if (stream->streamIndex() >= 0) {
        int error = 0;
        while (const auto packet = state_->container->readPacket(error)) {
            if (packet->get()->stream_index == stream->streamIndex()) {
                stream->pushPacket(packet, true);
                stream->nextMessage(message);
            }
        }
    }
    // A grey picture, as the media's own pictures are.
    const uint32_t width = 320, height = 240;
    std::vector<uint8_t> luma(width * height, 0x40);
    std::vector<uint8_t> chroma(width * height / 4, 128);
    state_->render.setSubtitleComposer(stream->composer());
    state_->render.draw(luma.data(), chroma.data(), chroma.data(), width, height, width);
}

SubtitleDrawing::~SubtitleDrawing() = default;

GLVideoRender& SubtitleDrawing::render() {
    return state_->render;
}

DrawnPicture SubtitleDrawing::at(int64_t time) {
    state_->render.setPictureTime(time);
    state_->render.draw(nullptr, nullptr, nullptr, 0, 0, 0);
    state_->render.present();
    DrawnPicture picture;
    if (!state_->target.paint(state_->render)) {
        throw std::runtime_error("nothing painted");
    }
    picture.width = state_->target.width();
    picture.height = state_->target.height();
    picture.rgba = state_->target.readPixels();
    return picture;
}

}  // namespace lorvane::test

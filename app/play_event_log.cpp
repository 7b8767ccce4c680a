#include "app/play_event_log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "transfer/json_text.h"

namespace lorvane {

namespace {

// Every event names its item by the file name alone.
std::string nameOf(const MediaFile& file) {
    return std::filesystem::path(file.filename).filename().string();
}

JsonWriter event(const char* name) {
    return std::move(JsonWriter::object().add("event", name));
}

}  // namespace

PlayEventLog::PlayEventLog(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {
    if (!file_) {
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    }
}

PlayEventLog::~PlayEventLog() {
    std::fclose(file_);
}

void PlayEventLog::write(const JsonWriter& line) {
    std::fputs((line.str() + "\n").c_str(), file_);
    std::fflush(file_);
}

void PlayEventLog::fileLoaded(const MediaFile& file, int index, double duration) {
    JsonWriter line = event("loaded");
    line.add("index", index).add("name", nameOf(file)).add("duration", duration);
    if (session_ && session_->mediaPlayer() && file.mediaType == MediaTypeVideo) {
        auto& player = *session_->mediaPlayer();
        const auto language = [](const std::vector<StreamDescription>& streams, int chosen) {
            return chosen >= 0 && chosen < static_cast<int>(streams.size())
                       ? streams[static_cast<std::size_t>(chosen)].language
                       : std::string();
        };
        const int subtitle = session_->chosenSubtitleStream();
        line.add("audio", file.audioTrack)
            .add("audioLanguage", language(player.audioTrackDescriptions(), file.audioTrack))
            .add("subtitle", subtitle)
            .add("subtitleLanguage", language(player.subtitleStreamDescriptions(), subtitle));
    }
    write(line);
}

void PlayEventLog::loadFailed(const MediaFile& file, const std::string& alertText) {
    write(event("failed").add("name", nameOf(file)).add("alert", alertText));
}

void PlayEventLog::stateChanged(int state) {
    write(event("state").add("state", state));
}

void PlayEventLog::positionSaved(const MediaFile& file) {
    write(event("position").add("name", nameOf(file)).add("position", file.position));
}

void PlayEventLog::previewSaved(const MediaFile& file) {
    const int width = file.previewImage ? file.previewImage->width : 0;
    const int height = file.previewImage ? file.previewImage->height : 0;
    write(event("preview").add("name", nameOf(file)).add("width", width).add("height", height));
}

void PlayEventLog::playlistFinished() {
    write(event("finished"));
}

}  // namespace lorvane

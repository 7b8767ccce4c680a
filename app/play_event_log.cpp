#include "app/play_event_log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "app/json.h"

namespace lorvane {

namespace {

std::string nameOf(const MediaFile& file) {
    return jsonString(std::filesystem::path(file.filename).filename().string());
}

std::string number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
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

void PlayEventLog::write(const std::string& line) {
    std::fputs((line + "\n").c_str(), file_);
    std::fflush(file_);
}

void PlayEventLog::fileLoaded(const MediaFile& file, int index, double duration) {
    write("{\"event\":\"loaded\",\"index\":" + std::to_string(index) + ",\"name\":" + nameOf(file) +
          ",\"duration\":" + number(duration) + "}");
}

void PlayEventLog::loadFailed(const MediaFile& file, const std::string& alertText) {
    write("{\"event\":\"failed\",\"name\":" + nameOf(file) + ",\"alert\":" + jsonString(alertText) +
          "}");
}

void PlayEventLog::stateChanged(int state) {
    write("{\"event\":\"state\",\"state\":" + std::to_string(state) + "}");
}

void PlayEventLog::positionSaved(const MediaFile& file) {
    write("{\"event\":\"position\",\"name\":" + nameOf(file) +
          ",\"position\":" + number(file.position) + "}");
}

void PlayEventLog::previewSaved(const MediaFile& file) {
    const int width = file.previewImage ? file.previewImage->width : 0;
    const int height = file.previewImage ? file.previewImage->height : 0;
    write("{\"event\":\"preview\",\"name\":" + nameOf(file) +
          ",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}");
}

void PlayEventLog::playlistFinished() {
    write("{\"event\":\"finished\"}");
}

}  // namespace lorvane

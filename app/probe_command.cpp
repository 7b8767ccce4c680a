#include "app/probe_command.h"

#include <iostream>
#include <memory>

#include "app/json.h"
#include "app/preferences.h"
#include "backends/backend_choice.h"
#include "engine/format_context.h"
#include "engine/media_controller.h"
#include "engine/media_stream.h"
#include "library/media_analysis.h"
#include "platform/defaults.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace lorvane {

namespace {

std::string streamJson(const MediaStream& stream) {
    const AVDictionaryEntry* language =
        av_dict_get(stream.stream()->metadata, "language", nullptr, 0);
    return "{\"index\":" + std::to_string(stream.index()) +
           ",\"codec\":" + jsonString(avcodec_get_name(stream.stream()->codecpar->codec_id)) +
           ",\"language\":" + jsonString(language ? language->value : "") + "}";
}

std::string streamListJson(const std::vector<std::shared_ptr<MediaStream>>& streams) {
    std::string result = "[";
    for (const auto& stream : streams) {
        result += (result.size() > 1 ? "," : "") + streamJson(*stream);
    }
    return result + "]";
}

std::string pathListJson(const std::vector<std::string>& paths) {
    std::string result = "[";
    for (const auto& path : paths) {
        result += (result.size() > 1 ? "," : "") + jsonString(path);
    }
    return result + "]";
}

int indexOf(const std::shared_ptr<MediaStream>& stream) {
    return stream ? stream->index() : -1;
}

// `--backend`: which back end the player would choose, as the player screen does.
int probeBackend(const std::string& path, std::ostream& out) {
    MediaFile file;
    file.filename = path;
    analyzeMediaFile(path, file);
    const BackendChoice choice =
        chooseBackend(file, Defaults::boolean(kHardwareAccelerationPreference, true));
    out << (choice.system ? "system" : "engine") << ": " << choice.reason << std::endl;
    return 0;
}

}  // namespace

int probeCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    if (arguments.size() == 2 && arguments[0] == "--backend") {
        return probeBackend(arguments[1], out);
    }
    if (arguments.size() != 1 || arguments[0] == "--backend") {
        std::cerr << "usage: lorvane probe [--backend] FILE" << std::endl;
        return 2;
    }
    auto controller = std::make_shared<MediaController>(arguments[0], nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr);
    if (!controller->isOpened()) {
        return 1;
    }
    const bool loaded = controller->load();
    const auto format = controller->formatContext();
    out << "{\"opened\":true,\"loaded\":" << (loaded ? "true" : "false")
        << ",\"duration_ns\":" << containerDuration(format->context()->duration)
        << ",\"video\":" << streamListJson(format->videoStreams())
        << ",\"audio\":" << streamListJson(format->audioStreams())
        << ",\"subtitles\":" << streamListJson(format->subtitleStreams())
        << ",\"attached_picture\":" << (format->attachedPicture() ? "true" : "false")
        << ",\"current_video\":" << indexOf(controller->videoStream())
        << ",\"current_audio\":" << indexOf(controller->audioStream())
        << ",\"side_subtitle_files\":" << pathListJson(format->externalSubtitleFiles()) << "}"
        << std::endl;
    return 0;
}

}  // namespace lorvane

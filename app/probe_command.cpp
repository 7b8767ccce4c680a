#include "app/probe_command.h"

#include <iostream>
#include <memory>

#include "app/command_line.h"
#include "engine/format_context.h"
#include "engine/media_controller.h"
#include "engine/media_stream.h"
#include "subtitles/side_files.h"
#include "subtitles/subtitle_tracks.h"
#include "transfer/json_text.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace lorvane {

namespace {

JsonWriter streamJson(const MediaStream& stream) {
    const AVDictionaryEntry* language =
        av_dict_get(stream.stream()->metadata, "language", nullptr, 0);
    return std::move(JsonWriter::object()
                         .add("index", stream.index())
                         .add("codec", avcodec_get_name(stream.stream()->codecpar->codec_id))
                         .add("language", language ? language->value : ""));
}

JsonWriter streamListJson(const std::vector<std::shared_ptr<MediaStream>>& streams) {
    JsonWriter list = JsonWriter::array();
    for (const auto& stream : streams) {
        list.append(streamJson(*stream));
    }
    return list;
}

int indexOf(const std::shared_ptr<MediaStream>& stream) {
    return stream ? stream->index() : -1;
}

}  // namespace

int probeCommand(const std::vector<std::string>& arguments, std::ostream& out,
                 const BackendProbe& backend) {
    CommandLine line("probe", "[--backend] FILE",
                     "Prints the engine's view of a source as one JSON object.");
    line.flag("backend", "print instead which back end the player would choose, and why");
    if (const auto status = line.parse(arguments, out)) {
        return *status;
    }
    if (line.positional().size() != 1) {
        return line.fail("needs exactly one FILE");
    }
    const std::string& source = line.positional().front();
    if (line.isSet("backend")) {
        return backend(source, out);
    }
    auto controller = std::make_shared<MediaController>(source, nullptr, nullptr, nullptr, nullptr,
                                                        nullptr, nullptr);
    if (!controller->isOpened()) {
        return 1;
    }
    const SubtitleTracks subtitles;
    const bool loaded = controller->load(&subtitles);
    const auto format = controller->formatContext();
    JsonWriter sideFiles = JsonWriter::array();
    for (const auto& path : sideSubtitleFiles(format->path())) {
        sideFiles.append(path);
    }
    out << JsonWriter::object()
               .add("opened", true)
               .add("loaded", loaded)
               .add("duration_ns", containerDuration(format->context()->duration))
               .add("video", streamListJson(format->videoStreams()))
               .add("audio", streamListJson(format->audioStreams()))
               .add("subtitles", streamListJson(format->subtitleStreams()))
               .add("attached_picture", format->attachedPicture() != nullptr)
               .add("current_video", indexOf(controller->videoStream()))
               .add("current_audio", indexOf(controller->audioStream()))
               .add("side_subtitle_files", sideFiles)
               .str()
        << std::endl;
    return 0;
}

}  // namespace lorvane

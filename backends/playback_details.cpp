// "How is this playing?" for the two back ends: what each can tell of the file as it plays.
#include <cstdio>
#include <string>

#include "backends/av_media_player.h"
#include "backends/media_player.h"
#include "engine/audio_render.h"
#include "engine/format_context.h"
#include "engine/media_controller.h"
#include "engine/media_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

namespace lorvane {
namespace {

std::string decoderName(const AVCodecContext& decoder) {
    // With no codec set on the context, the name comes from the codec id instead, and the long
    // name in brackets is left out.
    const AVCodec* codec = decoder.codec;
    std::string name = codec ? codec->name : avcodec_get_name(decoder.codec_id);
    if (codec && codec->long_name) {
        name += std::string(" (") + codec->long_name + ")";
    }
    return name;
}

std::string pictureText(const AVCodecContext& decoder) {
    char text[160];
    // Null for a format FFmpeg does not know, hence the "unknown" below; a null must not reach %s.
    const char* format = av_get_pix_fmt_name(decoder.pix_fmt);
    // FFmpeg gives a numerator of 0 when the aspect is unknown. Both halves test the numerator, so
    // 0:1 is shown as 1:1, while 16:15 stays as it is.
    const AVRational aspect = decoder.sample_aspect_ratio;
    std::snprintf(text, sizeof text, "%d x %d, %s, pixel aspect %d:%d", decoder.width,
                  decoder.height, format ? format : "unknown", aspect.num > 0 ? aspect.num : 1,
                  aspect.num > 0 ? aspect.den : 1);
    return text;
}

std::string soundText(const AVCodecContext& decoder) {
    char text[96];
    std::snprintf(text, sizeof text, "%d Hz, %d channels, %s", decoder.sample_rate,
                  decoder.ch_layout.nb_channels,
                  av_get_sample_fmt_name(decoder.sample_fmt)
                      ? av_get_sample_fmt_name(decoder.sample_fmt)
                      : "unknown");
    return text;
}

std::string milliseconds(double ms) {
    char text[32];
    // The sign is written for positive values too: 12.34 becomes "+12.3 ms".
    std::snprintf(text, sizeof text, "%+.1f ms", ms);
    return text;
}

}  // namespace

// Builds the rows in display order and adds each group only when its source exists, so a
// sound-only file has no picture rows and a player without a controller gives just the first.
std::vector<PlaybackDetail> MediaPlayer::playbackDetails() {
    std::vector<PlaybackDetail> details{{"Played by", "Lorvane's engine (FFmpeg)"}};
    const auto controller = mediaController();
    if (!controller) {
        return details;
    }
    if (const auto video = controller->videoStream()) {
        const AVCodecContext& decoder = *video->codecContext();
        details.push_back({"Video decoder", decoderName(decoder)});
        // A hardware device context on the decoder is taken as the sign of hardware decoding.
        details.push_back(
            {"Decoding", decoder.hw_device_ctx ? "hardware" : "software, on the processor"});
        details.push_back({"Picture", pictureText(decoder)});
    }
    if (const auto audio = controller->audioStream()) {
        details.push_back({"Audio decoder", decoderName(*audio->codecContext())});
        details.push_back({"Sound", soundText(*audio->codecContext())});
    }
    // Only while playing does the last picture shown meet the sound heard.
    if (const auto heard = controller->heardAudio();
        heard && controller->videoStream() && controller->state() == MediaController::Playing) {
        // Picture time minus the time of the sound heard, from nanoseconds to milliseconds. A
        // picture at 2,040,000,000 against sound at 2,000,000,000 gives "+40.0 ms": the picture is
        // ahead.
        details.push_back(
            {"Pictures against the sound",
             milliseconds((controller->presentedPictureNanoseconds() - *heard) / 1e6)});
    }
    // Depends on the output alone, not on whether the file has an audio stream.
    if (audioRender_) {
        details.push_back(
            {"Sound output latency", milliseconds(audioRender_->outputLatencyNanoseconds() / 1e6)});
    }
    return details;
}

std::vector<PlaybackDetail> AVMediaPlayer::playbackDetails() {
    std::vector<PlaybackDetail> details{{"Played by", "the system player (GStreamer's playbin)"}};
    // playbin picks the decoders itself, so this row is a general statement, given only when there
    // is a video render.
    if (videoRender_) {
        details.push_back({"Decoding", "as GStreamer chose, hardware where it has a decoder"});
    }
    return details;
}

}  // namespace lorvane

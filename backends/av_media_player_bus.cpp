// How the pipeline's bus messages move the system player: loading, failures, the end and tags.
#include "backends/av_media_player.h"

#include <iostream>

#include <gst/gst.h>

#include "engine/subtitle_render.h"
#include "platform/dispatch.h"

namespace lorvane {

void AVMediaPlayer::watchBus() {
    // Bus messages come on streaming threads; each is handed to the main thread, where this
    // object may be gone by then.
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus*, GstMessage* message, gpointer data) {
            const auto self = *static_cast<std::weak_ptr<AVMediaPlayer>*>(data);
            gst_message_ref(message);
            runOnMain([self, message] {
                if (const auto player = self.lock()) {
                    player->handleMessage(message);
                }
                gst_message_unref(message);
            });
            return GST_BUS_DROP;
        },
        new std::weak_ptr<AVMediaPlayer>(weak_from_this()),
        [](gpointer data) { delete static_cast<std::weak_ptr<AVMediaPlayer>*>(data); });
    gst_object_unref(bus);
}

void AVMediaPlayer::reportLoadOutcome(bool loaded) {
    if (outcomeReported_) {
        return;
    }
    outcomeReported_ = true;
    loaded_ = loaded;
    if (loaded) {
        gint64 length = 0;
        if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &length) && length > 0) {
            // Under a second counts as no length, as everywhere else.
            duration_ = length < GST_SECOND ? 0.0 : static_cast<double>(length) / GST_SECOND;
        }
    }
    if (delegate_) {
        if (loaded) {
            delegate_->mediaPlayerFileLoaded();
        } else {
            delegate_->mediaPlayerLoadingFailed();
        }
    }
}

void AVMediaPlayer::handleMessage(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ASYNC_DONE:
            if (GST_MESSAGE_SRC(message) != GST_OBJECT(pipeline_)) {
                break;
            }
            if (!prerolled_) {
                prerolled();
            } else if (seeking_) {
                seekCompleted();
            }
            break;
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            const std::string text = error ? error->message : "";
            g_clear_error(&error);
            if (!outcomeReported_) {
                reportLoadOutcome(false);
            } else if (loaded_ && !finished_ && !failed_) {
                std::cerr << "P13AVMediaPlayer: playback failed(" << text << ")" << std::endl;
                seeking_ = false;
                seekRequest_.reset();
                failed_ = true;
                playing_ = false;
                stopTicking();
                hideSubtitle();
                // A failure, not the end: the place reached stays and nothing steps on by itself.
                if (delegate_) {
                    delegate_->mediaPlayerLoadingFailed();
                }
            }
            break;
        }
        case GST_MESSAGE_EOS:
            if (!failed_) {
                finish();
            }
            break;
        case GST_MESSAGE_TAG: {
            GstTagList* list = nullptr;
            gst_message_parse_tag(message, &list);
            if (list) {
                tags_.merge(list);
            }
            break;
        }
        default:
            break;
    }
}

void AVMediaPlayer::prerolled() {
    prerolled_ = true;
    if (containerRead_) {
        reportLoadOutcome(true);
    }
    // A position asked for before the file could seek.
    if (seekRequest_) {
        const double fraction = *seekRequest_;
        seekRequest_.reset();
        startSeek(fraction);
    }
}

void AVMediaPlayer::finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    stopTicking();
    hideSubtitle();
    if (delegate_) {
        delegate_->mediaPlayerPositionChanged(1.0, true);
    }
    reportState(2);
}

}  // namespace lorvane

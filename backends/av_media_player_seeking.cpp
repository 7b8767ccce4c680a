// The seek state machine: one seek at a time, sent from the control thread; only the newest
// position asked for meanwhile waits for it.
#include "backends/av_media_player.h"

#include <gst/gst.h>

#include "platform/dispatch.h"
#include "subtitles/subtitle_reader.h"

namespace lorvane {

double AVMediaPlayer::position() {
    if (duration_ <= 0) {
        return 0;
    }
    if (finished_) {
        return 1.0;
    }
    if (failed_) {
        return reached_;
    }
    if (seeking_) {
        return seekTarget_;
    }
    return safeFraction(static_cast<double>(positionNanoseconds()) / GST_SECOND / duration_);
}

void AVMediaPlayer::setPosition(double fraction) {
    if (!prerolled_ || seeking_) {
        // Only the newest request waits.
        seekRequest_ = fraction;
        return;
    }
    startSeek(fraction);
}

// The seek is sent from the control thread: a flushing seek waits for every streaming thread to
// let go of its stream, which may take as long as a picture takes to draw or a network source
// to answer. It completes with the pipeline's ASYNC_DONE, or here when it could not be sent.
void AVMediaPlayer::startSeek(double fraction) {
    hideSubtitle();
    fraction = safeFraction(fraction);
    seekTarget_ = fraction;
    seeking_ = true;
    const int number = ++seekNumber_;
    const bool wasFinished = finished_;
    if (finished_) {
        // Away from the end the file plays on, if it was playing.
        finished_ = false;
        if (playing_) {
            timer_.start();
            if (subtitleReader_) {
                subtitleReader_->start();
            }
        }
    }
    const auto target = static_cast<gint64>(fraction * duration_ * GST_SECOND);
    // Every seek carries the speed: a seek at rate 1 would reset it.
    const double rate = parameters_.speed;
    control([self = weak_from_this(), target, rate, number, wasFinished](GstElement* pipeline) {
        if (gst_element_seek(
                pipeline, rate, GST_FORMAT_TIME,
                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                GST_SEEK_TYPE_SET, target, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE)) {
            return;
        }
        runOnMain([self, number, wasFinished] {
            if (const auto player = self.lock()) {
                player->seekRefused(number, wasFinished);
            }
        });
    });
}

void AVMediaPlayer::seekRefused(int number, bool wasFinished) {
    if (!seeking_ || number != seekNumber_) {
        return;
    }
    seeking_ = false;
    if (wasFinished) {
        // Still at the end.
        finished_ = true;
        stopTicking();
    }
    // Nothing moves: say where it stays.
    seekSettled();
}

void AVMediaPlayer::seekCompleted() {
    seeking_ = false;
    if (subtitleReader_) {
        subtitleReader_->seek(seekTarget_);
    }
    seekSettled();
}

void AVMediaPlayer::seekSettled() {
    if (delegate_) {
        delegate_->mediaPlayerSetPositionFeedback(position());
    }
    if (seekRequest_) {
        const double next = *seekRequest_;
        seekRequest_.reset();
        startSeek(next);
    }
}

}  // namespace lorvane

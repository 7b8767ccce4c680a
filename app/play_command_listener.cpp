#include "app/play_command_listener.h"

#include <iostream>

#include <QCoreApplication>

#include "app/play_event_log.h"
#include "app/status_line.h"
#include "platform/dispatch.h"

namespace lorvane {

namespace {

const char* stateName(int state) {
    switch (state) {
        case 0:
            return "Playing";
        case 1:
            return "Paused";
        default:
            return "Finished";
    }
}

}  // namespace

void PlayCommandListener::setSession(PlayerSession* session) {
    session_ = session;
    if (events_) {
        events_->setSession(session);
    }
}

void PlayCommandListener::fileLoaded(const MediaFile& file, int index, double duration) {
    failuresInARow_ = 0;
    settleItem();
    itemLoaded_ = true;
    status_.setDuration(duration);
    status_.setPosition(0);
    forward([&](auto& log) { log.fileLoaded(file, index, duration); });
}

void PlayCommandListener::loadFailed(const MediaFile& file, const std::string& alertText) {
    std::cerr << alertText << std::endl;
    // A failure after the load (a stream that dropped, a file with nothing readable) leaves
    // only what the item played before it.
    itemFailed_ = true;
    settleItem();
    forward([&](auto& log) { log.loadFailed(file, alertText); });
    // The command has nobody to dismiss the alert: it goes on with the next item, unless every
    // item has failed in a row.
    if (++failuresInARow_ >= items_) {
        runOnMain([session = session_] { session->dismiss(false); });
    } else {
        runOnMain([session = session_] { session->nextTrack(); });
    }
}

void PlayCommandListener::stateChanged(int state) {
    itemFinished_ = itemFinished_ || (itemLoaded_ && state == 2);
    status_.setState(stateName(state));
    forward([&](auto& log) { log.stateChanged(state); });
}

void PlayCommandListener::positionChanged(double position) {
    itemMoved_ = itemMoved_ || (itemLoaded_ && position > 0);
    status_.setPosition(position);
}

void PlayCommandListener::positionSaved(const MediaFile& file) {
    forward([&](auto& log) { log.positionSaved(file); });
}

void PlayCommandListener::previewSaved(const MediaFile& file) {
    forward([&](auto& log) { log.previewSaved(file); });
}

void PlayCommandListener::playlistFinished() {
    forward([](auto& log) { log.playlistFinished(); });
}

// The item played when its position moved, or when it came to its end without failing.
void PlayCommandListener::settleItem() {
    played_ = played_ || itemMoved_ || (itemFinished_ && !itemFailed_);
    itemLoaded_ = itemMoved_ = itemFinished_ = itemFailed_ = false;
}

bool PlayCommandListener::playedAnything() {
    settleItem();
    return played_;
}

void PlayCommandListener::dismiss() {
    QCoreApplication::exit(playedAnything() ? 0 : 1);
}

}  // namespace lorvane

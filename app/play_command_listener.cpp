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
    played_ = true;
    status_.setDuration(duration);
    status_.setPosition(0);
    forward([&](auto& log) { log.fileLoaded(file, index, duration); });
}

void PlayCommandListener::loadFailed(const MediaFile& file, const std::string& alertText) {
    std::cerr << alertText << std::endl;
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
    status_.setState(stateName(state));
    forward([&](auto& log) { log.stateChanged(state); });
}

void PlayCommandListener::positionChanged(double position) {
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

void PlayCommandListener::dismiss() {
    QCoreApplication::exit(played_ ? 0 : 1);
}

}  // namespace lorvane

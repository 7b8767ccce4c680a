#pragma once

#include <cstddef>

#include "player/player_session.h"

namespace lorvane {

class PlayEventLog;
class StatusLine;

// What `lorvane play` does with the session's events: the status line, the event log, the alert
// texts on standard error, and the end of the command.
class PlayCommandListener : public PlayerSessionListener {
  public:
    // `events` may be null; `items` is the length of the list.
    PlayCommandListener(StatusLine& status, PlayEventLog* events, std::size_t items)
        : status_(status), events_(events), items_(items) {}

    void setSession(PlayerSession* session);
    // Whether an item played: its position moved, or it ended without a failure.
    bool playedAnything();

    void fileLoaded(const MediaFile& file, int index, double duration) override;
    void loadFailed(const MediaFile& file, const std::string& alertText) override;
    void stateChanged(int state) override;
    void positionChanged(double position) override;
    void positionSaved(const MediaFile& file) override;
    void previewSaved(const MediaFile& file) override;
    void playlistFinished() override;
    void dismiss() override;

  private:
    template <typename Call>
    void forward(Call call) {
        if (events_) {
            call(*events_);
        }
    }

    StatusLine& status_;
    PlayEventLog* events_;
    const std::size_t items_;
    PlayerSession* session_ = nullptr;
    std::size_t failuresInARow_ = 0;
    bool played_ = false;
    // What the current item did since its load.
    bool itemLoaded_ = false;
    bool itemMoved_ = false;
    bool itemFinished_ = false;
    bool itemFailed_ = false;

    void settleItem();
};

}  // namespace lorvane

#pragma once

#include <memory>

#include <QObject>

#include "app/player_presenter.h"

namespace lorvane {

class Database;
class PlayerSession;
class PlayWindow;

// Plays what the shell chooses in the window of `lorvane play`: the same player session, the
// sound device and a video window, until the list ends or the user leaves it.
class WindowPlayerPresenter : public QObject, public PlayerPresenter {
    Q_OBJECT

  public:
    explicit WindowPlayerPresenter(std::shared_ptr<Database> database);
    ~WindowPlayerPresenter() override;

    void presentMediaPlayer(std::shared_ptr<MediaFile> current,
                            std::vector<std::shared_ptr<MediaFile>> files, int repeatMode,
                            bool randomShuffle) override;
    bool isPresentingMediaPlayer() const override;
    void dismissMediaPlayer(bool animated) override;

  signals:
    // A record's stored state changed (position, preview): lists showing it refresh.
    void mediaFileUpdated(std::shared_ptr<MediaFile> file);

  private:
    class Visit;
    void endVisit();

    const std::shared_ptr<Database> database_;
    std::unique_ptr<Visit> visit_;
    int generation_ = 0;  // counts visits, so that a late end of an old one is ignored
};

}  // namespace lorvane

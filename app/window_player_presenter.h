#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>

#include "library/screens/player_presenter.h"

class QWidget;

namespace lorvane {

class Database;
class MediaPlayerController;

// Shows the player screen for what the shell chooses: the screen takes the whole host window
// (over the menu and the managers) until the list ends or the user leaves it, with the sound
// device and the window's video outputs, as `lorvane play` does with a display.
class WindowPlayerPresenter : public QObject, public PlayerPresenter {
    Q_OBJECT

  public:
    explicit WindowPlayerPresenter(std::shared_ptr<Database> database);
    ~WindowPlayerPresenter() override;

    // The window the screen covers; without one it gets a window of its own.
    void setHost(QWidget* host);
    // The device library's index, through which its items' keys become files.
    void setLibraryIndex(std::string path) { libraryIndex_ = std::move(path); }

    void presentMediaPlayer(std::shared_ptr<MediaFile> current,
                            std::vector<std::shared_ptr<MediaFile>> files, int repeatMode,
                            bool randomShuffle) override;
    bool isPresentingMediaPlayer() const override;
    void dismissMediaPlayer(bool animated) override;

    // Told of every item that starts to play (for the list of items played last).
    void setPlayedObserver(std::function<void(const MediaFile&)> observer) {
        played_ = std::move(observer);
    }
    // Leaves the player as the back button does: playback stops, the position is stored and the
    // preview capture starts. The screen goes once the session has told its listeners.
    void leavePlayer();

    // The screen shown now, or null.
    MediaPlayerController* screen() const;

  signals:
    // A record's stored state changed (position, preview): lists showing it refresh.
    void mediaFileUpdated(std::shared_ptr<MediaFile> file);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Visit;
    void endVisit();

    const std::shared_ptr<Database> database_;
    QPointer<QWidget> host_;
    std::string libraryIndex_;
    std::function<void(const MediaFile&)> played_;
    std::unique_ptr<Visit> visit_;
    int generation_ = 0;  // counts visits, so that a late end of an old one is ignored
};

}  // namespace lorvane

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

class QWidget;

namespace lorvane {

class Database;
class FolderLockPrompt;
class PlayerPresenter;
struct MediaFile;

// Plays what the user opens from outside the lists (the open dialog, a location, a drop): files
// and addresses as one list in the order given, a folder as the sound and video files under it
// in name order. Locked folders keep their rule: a file inside one plays once its code is typed,
// and a folder walked through never yields the files of a locked folder below it. The walk and
// the analysis run in the background.
class MediaOpener : public QObject {
    Q_OBJECT

  public:
    MediaOpener(std::shared_ptr<Database> database, std::string documents,
                PlayerPresenter* presenter, FolderLockPrompt* lockPrompt);

    // The window that prompts and alerts appear over.
    void setWindow(QWidget* window) { window_ = window; }

    // Absolute paths (relative ones are taken from the working folder) and addresses.
    void open(std::vector<std::string> sources);

    // Whether `path` lies in a locked folder of Documents (or is one).
    bool insideLockedFolder(const std::string& path) const;
    // Asks for the application's code (cancellable); `accepted` runs once it is typed.
    void requestCode(std::function<void()> accepted);

    // The paths and addresses to play for `sources`, folders walked (those for which `locked`
    // holds are skipped), each file's record from the store, analysed when it never was. What
    // is not sound or video is dropped, but addresses, which only playing tells.
    static std::vector<std::shared_ptr<MediaFile>> playableRecords(
        const std::vector<std::string>& sources, Database& database,
        const std::function<bool(const std::string&)>& locked);

  signals:
    // The player was asked to play these keys (for tests and the recent list's journeys).
    void opened(int count);

  private:
    void play(const std::vector<std::string>& sources);

    const std::shared_ptr<Database> database_;
    const std::string documents_;
    PlayerPresenter* const presenter_;
    FolderLockPrompt* const lockPrompt_;
    QPointer<QWidget> window_;
};

// Whether `text` is an address to play ("http://...", "rtsp://...") rather than a path.
bool isAddress(const std::string& text);

}  // namespace lorvane

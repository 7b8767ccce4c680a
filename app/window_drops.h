#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>

class QDropEvent;
class QWidget;

namespace lorvane {

class MediaOpener;
class PlayerPresenter;
class ProgressOverlay;

// Files, folders and addresses dropped on the window, from a desktop's file manager or browser.
// On the player they play (a subtitle file dropped on a playing movie becomes its subtitles);
// on the file manager they are copied into the folder it shows, with the progress indicator,
// and an item taken from a locked folder asks for that folder's code first; addresses play.
class WindowDrops : public QObject {
    Q_OBJECT

  public:
    struct Targets {
        MediaOpener* opener = nullptr;
        PlayerPresenter* presenter = nullptr;
        // The folder the file manager shows, when the window shows the file manager.
        std::function<std::string()> shownFolder;
        // Loads a subtitle file into what plays now; false when nothing took it.
        std::function<bool(const std::string& path)> addSubtitle;
    };

    WindowDrops(QWidget* window, Targets targets);

    // Copies `items` into `folder` under names of their own ("name 2.ext" beside a "name.ext");
    // returns the paths made. Folders come with what they hold. Not on the main thread.
    static std::vector<std::string> copyInto(const std::vector<std::string>& items,
                                             const std::string& folder);
    // A free name in `folder` for an item called `name`.
    static std::string freeName(const std::string& folder, const std::string& name);

  signals:
    // A copy into a folder ended; the paths made.
    void copied(int count);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void dropped(const std::vector<std::string>& paths, const std::vector<std::string>& addresses);
    void copy(std::vector<std::string> paths, std::string folder);
    // Runs `action` now if the window has the keyboard, else once it has it again.
    void whenActive(std::function<void()> action);

    QWidget* const window_;
    const Targets targets_;
    QPointer<ProgressOverlay> progress_;
    std::function<void()> pending_;  // waiting for the window to be active
    // The paths and addresses of the drag under way, as last offered.
    std::pair<std::vector<std::string>, std::vector<std::string>> offered_;
};

}  // namespace lorvane

#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/paths.h"

class QAction;

namespace lorvane {

class Database;
class FolderLockPrompt;
class MediaOpener;
class MenuController;
class OperationQueue;
class RecentItems;
class RootViewController;
class SupportMail;
class WindowPlayerPresenter;

// The application's start and its long-lived parts: preferences, folders, the backup mark of the
// documents, the media libraries, the store and the window with its menu.
class AppDelegate {
  public:
    explicit AppDelegate(Paths paths);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Runs the start in its fixed order and shows the window. Needs the QApplication.
    void launch();

    // Ends the application as a user's quit does (Ctrl+Q, a stop signal, the session ending):
    // prepareToQuit(), then the event loop ends.
    void quit();
    // Leaves the player as its back button would, so that playback stops and the resume point
    // and preview are kept. Runs again harmlessly; the window's close and the loop's end call it.
    void prepareToQuit();
    // After the event loop: waits for the preview captures and the backup walk, and stores what
    // they made while the store is still there.
    void finishQuitting();

    // A file handed over by another application (or given on the command line).
    void openMediaFile(const std::string& path);

    // Sets the backup mark of everything in Documents to match the preference; a walk not yet
    // started is replaced, a running one stops at its next item.
    void updateBackupAttr();
    // Waits for the backup walk (tests, orderly exit).
    void waitForBackupWalk();

    const Paths& paths() const { return paths_; }
    const std::shared_ptr<Database>& database() const { return database_; }
    RootViewController* window() const { return window_.get(); }
    MenuController* menu() const { return menu_; }
    MediaOpener* opener() const { return opener_.get(); }

  private:
    // Opening from outside the lists and the items played last (app_delegate_opening.cpp).
    struct OpenParts {
        QAction* files;
        QAction* location;
    };
    OpenParts openParts();
    void attachDrops();

    const Paths paths_;
    std::unique_ptr<OperationQueue> backupQueue_;
    std::atomic<int> backupGeneration_ = 0;  // a walk stops once a newer one is asked for
    int backupObserver_ = 0;
    std::shared_ptr<Database> database_;
    std::unique_ptr<WindowPlayerPresenter> presenter_;
    std::unique_ptr<FolderLockPrompt> lockPrompt_;
    std::unique_ptr<SupportMail> supportMail_;
    std::shared_ptr<RecentItems> recent_;
    std::unique_ptr<MediaOpener> opener_;
    std::unique_ptr<RootViewController> window_;
    MenuController* menu_ = nullptr;  // owned by window_
};

}  // namespace lorvane

#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QPointer>
#include <QWidget>

#include "app/file_manager_controller.h"
#include "library/screens/recent_controller.h"

class QAction;
class QListWidget;

namespace lorvane {

class Database;
class FileManagerController;
class FileManagerScreen;
class FolderLockPrompt;
class MediaServerDiscovery;
class NavigationController;
class PlayerPresenter;
class RecentItems;
class RootViewController;
class SupportMail;
class TransferScreenReports;
class ViewController;

// The side menu under the root view: its eight rows choose what the top view shows or what is
// presented over it. It keeps one instance of every manager, so each keeps its place while
// another is shown, and remembers whether the file manager or the streams were shown last.
class MenuController : public QWidget {
    Q_OBJECT

  public:
    enum Row {
        FileManagerRow,
        RecentRow,
        StreamsRow,
        IPodLibraryRow,
        UPnPRow,
        HttpServerRow,
        FtpServerRow,
        SettingsRow,
        SupportRow,
        RowCount
    };

    struct Dependencies {
        std::string documents;
        std::shared_ptr<Database> database;
        PlayerPresenter* presenter = nullptr;
        FolderLockPrompt* lockPrompt = nullptr;
        SupportMail* supportMail = nullptr;
        std::string streams;  // the saved streams' folder
        // The device library's folders and index (its items' keys resolve through the index).
        std::string musicFolder;
        std::string videosFolder;
        std::string libraryIndex;
        // Where the media server list finds servers; none: the list stays empty.
        MediaServerDiscovery* discovery = nullptr;
        // The items played last, and which of them may not be listed (locked folders); none:
        // no Recent screen.
        std::shared_ptr<RecentItems> recent;
        std::function<bool(const std::string& key)> hiddenRecent;
        // The window's open actions, offered by an empty Documents.
        QAction* openFiles = nullptr;
        QAction* openLocation = nullptr;
    };

    // Becomes the menu of `root` and puts the remembered manager on top.
    MenuController(RootViewController* root, Dependencies dependencies);

    void selectRow(int row);
    // A file handed over by another application: shown by the file manager, whatever is shown now.
    void openMediaFile(const std::string& path);
    void contactSupport();

    // Asks for the password when the start folder of the file manager is locked.
    void checkStartPassword();

    FileManagerController* fileManager() const { return fileManager_; }
    NavigationController* streamsManager() const { return streams_; }
    NavigationController* upnpManager() const { return upnp_; }
    NavigationController* recentManager() const { return recent_; }
    QWidget* managerForRow(int row) const;
    // The settings or server screen shown in the window instead of a manager, if any.
    QWidget* presentedScreen() const { return screen_; }

  private:
    NavigationController* makeManager(ViewController* root, const QString& objectName);
    RecentEnvironment recentEnvironment() const;
    FileManagerController::FolderScreenFactory documentsScreens() const;
    void showManager(QWidget* manager);
    // Shows a screen made for this visit in the window; it goes when another one replaces it.
    void presentScreen(NavigationController* content, const QString& objectName);
    // Back to the file manager or the streams, whichever was shown last.
    void showLastManager();
    void presentTransferScreen(FileManagerScreen* screen, const QString& name);
    void presentPreferences();

    RootViewController* root_;
    Dependencies dependencies_;
    QListWidget* list_;
    FileManagerController* fileManager_;
    NavigationController* streams_;
    NavigationController* library_;
    NavigationController* upnp_;
    NavigationController* recent_ = nullptr;
    QPointer<QDialog> sheet_;
    QPointer<QWidget> screen_;
    // Where the transfer screens' reports go: the database's records follow the files.
    std::shared_ptr<TransferScreenReports> transferReports_;
};

}  // namespace lorvane

#pragma once

#include <memory>
#include <vector>

#include "library/screens/file_item_list_view.h"
#include "library/upnp/media_server.h"
#include "platform/view_controller.h"

class QAction;
class QListView;
class QProgressBar;
class QStandardItemModel;
class QTimer;

namespace lorvane {

class Database;
class DeviceTableObserver;
class MediaServerDiscovery;
class PlayerPresenter;
class UPnPFolderController;

// What the media server screens share.
struct UPnPEnvironment {
    std::shared_ptr<Database> database;
    PlayerPresenter* player = nullptr;
    MediaServerDiscovery* discovery = nullptr;
};

// "UPnP/DLNA": one row per media server of the network, with its icon and name. Showing it the
// first time searches, with a busy line for 5 seconds; Refresh (F5) searches again. The list
// follows the device table while it is shown or not: servers that appear or leave are added or
// dropped.
class UPnPController : public ViewController {
    Q_OBJECT

  public:
    static constexpr int kSearchIndicatorMilliseconds = 5000;

    explicit UPnPController(UPnPEnvironment environment, QWidget* parent = nullptr);
    ~UPnPController() override;

    // Starts a search and shows the busy line until 5 seconds have passed or the table changes.
    void refresh();
    bool isSearching() const;

    const std::vector<MediaServer>& servers() const { return servers_; }
    QListView* listView() const { return list_; }
    QAction* refreshAction() const { return refresh_; }
    // Pushes the root folder of the server in this row.
    UPnPFolderController* openRow(int row);

  protected:
    // The first showing is the screen's load: it searches then.
    void showEvent(QShowEvent* event) override;

  signals:
    // The rows were rebuilt from the device table.
    void serversReloaded();

  private:
    void reload();
    void endIndicator();
    void loadIcon(const std::string& url);

    const UPnPEnvironment environment_;
    std::vector<MediaServer> servers_;
    QStandardItemModel* model_;
    FileItemListView* list_;
    QProgressBar* busy_;
    QTimer* indicatorTimer_;
    QAction* refresh_;
    std::shared_ptr<DeviceTableObserver> observer_;
    bool searchedOnce_ = false;
};

}  // namespace lorvane

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/media_file.h"
#include "library/screens/upnp_controller.h"
#include "library/upnp/didl_lite.h"
#include "library/upnp/media_server.h"
#include "platform/view_controller.h"

namespace lorvane {

class MediaItemList;
class ProgressOverlay;

// The direct children of one container of a media server: folder rows for containers, item rows
// for items (keyed by their resource URI, analysed in the background). Browsing runs off the
// main thread while a busy overlay shows; the rows fill when the answer arrives. Choosing a
// folder pushes its screen; choosing an item plays every item of the folder from that one.
class UPnPFolderController : public ViewController {
    Q_OBJECT

  public:
    UPnPFolderController(UPnPEnvironment environment, MediaServer mediaServer, std::string rootID,
                         const QString& folderTitle, QWidget* parent = nullptr);

    const MediaServer& mediaServer() const { return mediaServer_; }
    const std::string& rootID() const { return rootID_; }
    QString folderTitle() const { return title(); }
    bool isLoaded() const { return loaded_; }

    MediaItemList* itemList() const { return list_; }
    // The server's objects behind the rows, in row order.
    const std::vector<UPnPObject>& objects() const { return objects_; }
    void openRow(int row);

    void refreshMediaFiles();
    void updateMediaFile(const std::shared_ptr<MediaFile>& mediaFile);

  signals:
    // The Browse answer (or its failure) has filled the rows.
    void loaded();

  private:
    void browse();
    void fill(std::vector<UPnPObject> objects);

    const UPnPEnvironment environment_;
    const MediaServer mediaServer_;
    const std::string rootID_;
    std::vector<UPnPObject> objects_;
    MediaItemList* list_;
    ProgressOverlay* overlay_;
    bool loaded_ = false;
};

}  // namespace lorvane

#pragma once

#include <memory>
#include <string>

#include "platform/files/folder_locks.h"
#include "transfer/screens/file_manager_screen.h"
#include "transfer/wifi_address.h"

namespace lorvane {

class HTTPFileManagerController;
class HTTPFileManagerServer;

// Told on the main thread what browsers changed through the screen's server. Paths are full
// paths as the media library keys them. Every call is optional.
class HTTPFileManagerControllerDelegate {
  public:
    virtual ~HTTPFileManagerControllerDelegate() = default;
    virtual void httpFileManagerControllerDeleteItemAtPath(HTTPFileManagerController&,
                                                           const std::string& /*path*/) {}
    virtual void httpFileManagerControllerMoveItemAtPath(HTTPFileManagerController&,
                                                         const std::string& /*path*/,
                                                         const std::string& /*toPath*/) {}
    // A file was uploaded or a folder created.
    virtual void httpFileManagerControllerUploadFileAtPath(HTTPFileManagerController&,
                                                           const std::string& /*path*/) {}
};

// The "HTTP Server" screen: the web file manager serves `documents` while the screen exists.
class HTTPFileManagerController : public FileManagerScreen {
    Q_OBJECT

  public:
    // `resourceDirectory` holds the web page and the server's messages; `address` is the
    // network address to show (empty: there is none, and the screen says so). Browsers never
    // reach the folders `locks` names.
    HTTPFileManagerController(std::string documents, std::string resourceDirectory,
                              std::string address = wifiAddress(), QWidget* parent = nullptr,
                              FolderLocks locks = {});
    ~HTTPFileManagerController() override;

    void setDelegate(std::weak_ptr<HTTPFileManagerControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

  protected:
    void releaseServer() override;

  private:
    std::weak_ptr<HTTPFileManagerControllerDelegate> delegate_;
    std::unique_ptr<HTTPFileManagerServer> server_;
};

}  // namespace lorvane

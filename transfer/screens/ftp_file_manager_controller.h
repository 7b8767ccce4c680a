#pragma once

#include <memory>
#include <string>

#include "platform/files/folder_locks.h"
#include "transfer/screens/file_manager_screen.h"
#include "transfer/wifi_address.h"

namespace lorvane {

class FTPFileManagerController;
class FTPServer;

// Told on the main thread what FTP clients changed through the screen's server. Paths are full
// paths as the media library keys them. Every call is optional.
class FTPFileManagerControllerDelegate {
  public:
    virtual ~FTPFileManagerControllerDelegate() = default;
    virtual void ftpFileManagerControllerDeleteItemAtPath(FTPFileManagerController&,
                                                          const std::string& /*path*/) {}
    virtual void ftpFileManagerControllerMoveItemAtPath(FTPFileManagerController&,
                                                        const std::string& /*path*/,
                                                        const std::string& /*toPath*/) {}
    // A file was uploaded (stored, appended to or stored under a unique name).
    virtual void ftpFileManagerControllerUploadFileAtPath(FTPFileManagerController&,
                                                          const std::string& /*path*/) {}
};

// The "FTP Server" screen: the FTP server serves `documents` while the screen exists.
class FTPFileManagerController : public FileManagerScreen {
    Q_OBJECT

  public:
    // `address` is the network address to show (empty: there is none, and the screen says so).
    // Clients never reach the folders `locks` names.
    explicit FTPFileManagerController(std::string documents, std::string address = wifiAddress(),
                                      QWidget* parent = nullptr, FolderLocks locks = {});
    ~FTPFileManagerController() override;

    void setDelegate(std::weak_ptr<FTPFileManagerControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

  protected:
    void releaseServer() override;

  private:
    class Reports;

    std::weak_ptr<FTPFileManagerControllerDelegate> delegate_;
    std::shared_ptr<Reports> reports_;  // the server's delegate
    std::unique_ptr<FTPServer> server_;
};

}  // namespace lorvane

#include "transfer/screens/ftp_file_manager_controller.h"

#include <functional>

#include <QCoreApplication>
#include <QPointer>

#include "platform/dispatch.h"
#include "transfer/ftp/ftp_server.h"

namespace lorvane {

// Takes the server's reports on the engine's threads to the screen's delegate on the main
// thread, while the screen still exists.
class FTPFileManagerController::Reports : public FTPServerDelegate {
  public:
    explicit Reports(FTPFileManagerController* screen) : screen_(screen) {}

    void ftpServerDeleteItemAtPath(FTPServer&, const std::string& path) override {
        deliver([path](auto& screen, auto& delegate) {
            delegate.ftpFileManagerControllerDeleteItemAtPath(screen, path);
        });
    }
    void ftpServerMoveItemAtPath(FTPServer&, const std::string& path,
                                 const std::string& toPath) override {
        deliver([path, toPath](auto& screen, auto& delegate) {
            delegate.ftpFileManagerControllerMoveItemAtPath(screen, path, toPath);
        });
    }
    void ftpServerUpdateItemAtPath(FTPServer&, const std::string& path) override {
        deliver([path](auto& screen, auto& delegate) {
            delegate.ftpFileManagerControllerUploadFileAtPath(screen, path);
        });
    }

  private:
    void deliver(
        std::function<void(FTPFileManagerController&, FTPFileManagerControllerDelegate&)> call) {
        runOnMain([screen = screen_, call = std::move(call)] {
            if (!screen) {
                return;
            }
            if (const auto delegate = screen->delegate_.lock()) {
                call(*screen, *delegate);
            }
        });
    }

    const QPointer<FTPFileManagerController> screen_;
};

FTPFileManagerController::FTPFileManagerController(std::string documents, std::string address,
                                                   QWidget* parent, FolderLocks locks)
    : FileManagerScreen(QCoreApplication::translate("NetworkFileManager", "FTP Server"),
                        QCoreApplication::translate(
                            "NetworkFileManager",
                            "Launch a FTP client from the computer on the same network and "
                            "navigate to one of the following addresses:"),
                        "ftp", std::move(address), parent),
      reports_(std::make_shared<Reports>(this)) {
    setObjectName(QStringLiteral("ftpFileManagerController"));
    // A port taken meanwhile leaves the engine without a listener: the screen still shows its
    // addresses.
    server_ = std::make_unique<FTPServer>(std::move(documents), port_, reports_, std::move(locks));
    publish();
}

FTPFileManagerController::~FTPFileManagerController() {
    releaseServer();  // no report comes after this
}

void FTPFileManagerController::releaseServer() {
    server_.reset();
}

}  // namespace lorvane

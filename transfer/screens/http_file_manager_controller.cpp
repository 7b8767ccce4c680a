#include "transfer/screens/http_file_manager_controller.h"

#include <filesystem>
#include <functional>

#include <QCoreApplication>
#include <QPointer>

#include "platform/dispatch.h"
#include "transfer/http_file_manager_server.h"

namespace lorvane {

namespace {

// The server names items as root + "/" + the client's path, which starts with "/" itself; the
// library keys them with single slashes.
std::string singleSlashes(std::string path) {
    for (std::size_t at; (at = path.find("//")) != std::string::npos;) {
        path.erase(at, 1);
    }
    return path;
}

}  // namespace

HTTPFileManagerController::HTTPFileManagerController(std::string documents,
                                                     std::string resourceDirectory,
                                                     std::string address, QWidget* parent,
                                                     FolderLocks locks)
    : FileManagerScreen(
          QCoreApplication::translate("NetworkFileManager", "HTTP Server"),
          QCoreApplication::translate("NetworkFileManager",
                                      "Launch a browser from the computer on the same network and "
                                      "navigate to one of the following addresses:"),
          "http", std::move(address), parent) {
    setObjectName(QStringLiteral("httpFileManagerController"));
    // Reports come on the server's threads and reach the delegate on the main thread, while
    // the screen still exists.
    QPointer<HTTPFileManagerController> screen(this);
    const auto deliver =
        [screen](std::function<void(HTTPFileManagerController&, HTTPFileManagerControllerDelegate&)>
                     call) {
            runOnMain([screen, call = std::move(call)] {
                if (!screen) {
                    return;
                }
                if (const auto delegate = screen->delegate_.lock()) {
                    call(*screen, *delegate);
                }
            });
        };
    ServerContext context;
    context.root = std::move(documents);
    context.resourceDirectory = std::move(resourceDirectory);
    context.locks = std::move(locks);
    context.port = port_;
    context.onDeleted = [deliver](const std::string& path) {
        deliver([path = singleSlashes(path)](auto& screen, auto& delegate) {
            delegate.httpFileManagerControllerDeleteItemAtPath(screen, path);
        });
    };
    context.onMoved = [deliver](const std::string& path, const std::string& toPath) {
        deliver([path = singleSlashes(path), toPath = singleSlashes(toPath)](auto& screen,
                                                                             auto& delegate) {
            delegate.httpFileManagerControllerMoveItemAtPath(screen, path, toPath);
        });
    };
    context.onUploaded = [deliver](const std::string& path) {
        deliver([path = singleSlashes(path)](auto& screen, auto& delegate) {
            delegate.httpFileManagerControllerUploadFileAtPath(screen, path);
        });
    };
    try {
        server_ = std::make_unique<HTTPFileManagerServer>(context);
    } catch (const std::exception&) {
        // The port was taken meanwhile: the screen shows its addresses without a server.
    }
    publish();
}

HTTPFileManagerController::~HTTPFileManagerController() {
    releaseServer();  // no report comes after this
}

void HTTPFileManagerController::releaseServer() {
    server_.reset();
}

}  // namespace lorvane

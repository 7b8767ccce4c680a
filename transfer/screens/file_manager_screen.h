#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QPointer>

#include "platform/view_controller.h"

class QAction;
class QLabel;
class QMessageBox;

namespace lorvane {

class IdleInhibitor;
class ServicePublisher;

// What the HTTP and FTP transfer screens share: the instruction and the addresses a computer on
// the network types ("Please wait..." until the service is announced, or is not), the Stop
// button, the alert when there is no network address, a new free port each time, and the
// desktop kept awake while the screen is shown. The server and its announcement live as long
// as the screen, or until Stop.
class FileManagerScreen : public ViewController {
    Q_OBJECT

  public:
    ~FileManagerScreen() override;

    // The port the server was asked to listen on.
    uint16_t port() const { return port_; }
    // Whether the server runs (false after Stop or the no-network alert).
    bool serving() const { return serving_; }

    // Releases the server and its announcement, then leaves the screen (pops it, or closes the
    // dialog that holds it).
    void stop();

    // `wanted` when it is free on this machine's IPv4 addresses, else any free TCP port as the
    // system hands it out; 0 when there is none.
    static uint16_t freePort(uint16_t wanted = 0);
    // The port the last screen of `scheme` served on when it is still free, else a new one;
    // remembered for the next time, so that a bookmark in a browser goes on working.
    static uint16_t rememberedPort(const std::string& scheme);

  signals:
    // The server was released: by Stop, or when the no-network alert was dismissed.
    void stopped();

  protected:
    // `scheme` names the addresses ("http", "ftp"); an empty `address` means no network.
    FileManagerScreen(const QString& title, const QString& instruction, std::string scheme,
                      std::string address, QWidget* parent);

    // Starts the announcement of the running server on `port_` (when there is an address).
    // Subclasses call it once their server runs, or failed to.
    void publish();
    // The subclass's server goes.
    virtual void releaseServer() = 0;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    const std::string address_;
    const uint16_t port_;

  private:
    void showAddresses(const std::string& publishedHost);
    void showNoNetworkAlert();
    void leave();

    const std::string scheme_;
    QLabel* instruction_;
    QLabel* addresses_;
    QAction* stop_;
    std::unique_ptr<ServicePublisher> publisher_;
    std::unique_ptr<IdleInhibitor> inhibitor_;
    QPointer<QMessageBox> alert_;
    bool serving_ = true;
    bool alerted_ = false;
};

}  // namespace lorvane

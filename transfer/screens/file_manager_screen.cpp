#include "transfer/screens/file_manager_screen.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/alert_width.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/idle_inhibitor.h"
#include "platform/navigation_controller.h"
#include "platform/preference_keys.h"
#include "platform/theme.h"
#include "transfer/address_text.h"
#include "transfer/service_publisher.h"
#include "transfer/wifi_address.h"

namespace lorvane {

namespace {

QString text(const char* key) {
    return QCoreApplication::translate("NetworkFileManager", key);
}

// The addresses stand out from the instruction in a lighter grey of their own.
const QColor kAddressText{180, 187, 190};

QFont openSans(QFont::Weight weight) {
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(17);
    font.setWeight(weight);
    return font;
}

}  // namespace

FileManagerScreen::FileManagerScreen(const QString& title, const QString& instruction,
                                     std::string scheme, std::string address, QWidget* parent)
    : ViewController(parent),
      address_(std::move(address)),
      port_(rememberedPort(scheme)),
      scheme_(std::move(scheme)) {
    setTitle(title);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, theme::kWindow);
    setPalette(colours);

    instruction_ = new QLabel(instruction, this);
    instruction_->setObjectName(QStringLiteral("instructionLabel"));
    instruction_->setWordWrap(true);
    instruction_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    instruction_->setFont(openSans(QFont::DemiBold));
    instruction_->setFixedHeight(120);
    instruction_->setStyleSheet(QStringLiteral("color: %1").arg(theme::kText.name()));

    addresses_ = new QLabel(text("Please wait..."), this);
    addresses_->setObjectName(QStringLiteral("addressLabel"));
    addresses_->setAccessibleName(text("Addresses"));
    addresses_->setWordWrap(true);
    addresses_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    addresses_->setFont(openSans(QFont::Bold));
    addresses_->setStyleSheet(QStringLiteral("color: %1").arg(kAddressText.name()));
    // The user copies the address into the computer's client.
    addresses_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);
    layout->addWidget(instruction_);
    layout->addWidget(addresses_);
    layout->addStretch(1);

    stop_ = new QAction(text("Stop"), this);
    stop_->setObjectName(QStringLiteral("stopButton"));
    stop_->setShortcut(QKeySequence::Cancel);
    stop_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(stop_);
    connect(stop_, &QAction::triggered, this, &FileManagerScreen::stop);
    setRightBarActions({stop_});

    inhibitor_ = std::make_unique<IdleInhibitor>(text("Sharing files over the network"));
}

FileManagerScreen::~FileManagerScreen() = default;

uint16_t FileManagerScreen::freePort(uint16_t wanted) {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return 0;
    }
    // As the servers bind: a port left in TIME_WAIT by the last run counts as free, one with a
    // listener does not.
    const int on = 1;
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(wanted);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(probe);
    return port != 0 || wanted == 0 ? port : freePort();
}

uint16_t FileManagerScreen::rememberedPort(const std::string& scheme) {
    const char* key = scheme == "ftp" ? kFTPServerPortPreference : kHTTPServerPortPreference;
    const int last = Defaults::integer(key, 0);
    const uint16_t port = freePort(last > 0 && last < 65536 ? static_cast<uint16_t>(last) : 0);
    if (port != 0) {
        Defaults::setInteger(key, port);
    }
    return port;
}

void FileManagerScreen::publish() {
    if (address_.empty()) {
        return;
    }
    QPointer<FileManagerScreen> screen(this);
    publisher_ = std::make_unique<ServicePublisher>(
        ServicePublisher::kServiceType, port_, [screen](const ServicePublisher::Status& status) {
            const std::string host =
                status.state == ServicePublisher::State::published ? status.hostName : "";
            runOnMain([screen, host] {
                if (screen) {
                    screen->showAddresses(host);
                }
            });
        });
}

void FileManagerScreen::showAddresses(const std::string& publishedHost) {
    addresses_->setText(QString::fromStdString(
        addressText(scheme_, address_, port_, publishedHost, wifiAddress6())));
}

void FileManagerScreen::stop() {
    if (serving_) {
        serving_ = false;
        publisher_.reset();
        releaseServer();
        inhibitor_->setInhibited(false);
        emit stopped();
    }
    leave();
}

void FileManagerScreen::leave() {
    if (NavigationController* navigation = navigationController();
        navigation != nullptr && navigation->topViewController() == this &&
        navigation->viewControllers().size() > 1) {
        navigation->popViewController();
    } else if (auto* dialog = qobject_cast<QDialog*>(window())) {
        dialog->close();
    }
}

void FileManagerScreen::showEvent(QShowEvent* event) {
    ViewController::showEvent(event);
    inhibitor_->setInhibited(serving_);
    if (address_.empty() && !alerted_) {
        alerted_ = true;
        // Once the screen is up, so that the alert sits over it.
        QTimer::singleShot(0, this, &FileManagerScreen::showNoNetworkAlert);
    }
}

void FileManagerScreen::hideEvent(QHideEvent* event) {
    inhibitor_->setInhibited(false);
    ViewController::hideEvent(event);
}

void FileManagerScreen::showNoNetworkAlert() {
    alert_ = new QMessageBox(QMessageBox::Warning, text("Error"),
                             text("Please connect to Wi-Fi network"), QMessageBox::NoButton, this);
    alert_->setObjectName(QStringLiteral("noNetworkAlert"));
    alert_->addButton(text("OK"), QMessageBox::AcceptRole);
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    fitAlertToTitle(alert_);
    connect(alert_, &QDialog::finished, this, &FileManagerScreen::stop);
    alert_->open();
}

}  // namespace lorvane

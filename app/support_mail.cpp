#include "app/support_mail.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>

#include "platform/alert_width.h"

namespace lorvane {

namespace {

// What the machine is, as the firmware names it; the processor type where it does not say.
QString machineModel() {
    QFile product(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (product.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(product.readAll()).trimmed();
        if (!name.isEmpty()) {
            return name;
        }
    }
    return QSysInfo::currentCpuArchitecture();
}

}  // namespace

SupportMail::SupportMail(Opener opener) : opener_(std::move(opener)) {}

QString SupportMail::body() {
    return QStringLiteral("\n\n\n---\n") + QStringLiteral("Model: %1\n").arg(machineModel()) +
           QStringLiteral("System Name: %1\n").arg(QSysInfo::prettyProductName()) +
           QStringLiteral("System Version: %1 %2\n")
               .arg(QSysInfo::kernelType(), QSysInfo::kernelVersion());
}

QUrl SupportMail::mailUrl() {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QStringLiteral(LORVANE_SUPPORT_EMAIL));
    const QString subject = QCoreApplication::translate("Lorvane", "Lorvane %1 Feedback")
                                .arg(QStringLiteral(LORVANE_VERSION));
    // Every reserved character encoded, so that a "&" or "+" in the text stays text.
    url.setQuery(QStringLiteral("subject=%1&body=%2")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(subject)),
                          QString::fromLatin1(QUrl::toPercentEncoding(body()))),
                 QUrl::StrictMode);
    return url;
}

void SupportMail::contactSupport(QWidget* parent) {
    if (!opener_) {
        openWithDesktopHandler(parent);
    } else if (!opener_(mailUrl())) {
        showAddress(parent);
    }
}

void SupportMail::openWithDesktopHandler(QWidget* parent) {
    auto* query = new QProcess(parent);
    QPointer<QWidget> owner(parent);
    QObject::connect(query, &QProcess::finished, query, [query, owner] {
        const bool handled = !query->readAllStandardOutput().trimmed().isEmpty();
        query->deleteLater();
        if (!owner) {
            return;
        }
        if (!handled || !QDesktopServices::openUrl(mailUrl())) {
            showAddress(owner);
        }
    });
    QObject::connect(query, &QProcess::errorOccurred, query, [query, owner](auto error) {
        if (error != QProcess::FailedToStart) {
            return;  // a crash or time-out ends in finished() too
        }
        query->deleteLater();
        if (owner) {
            showAddress(owner);
        }
    });
    query->start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                              QStringLiteral("x-scheme-handler/mailto")});
}

void SupportMail::showAddress(QWidget* parent) {
    const QString address = QStringLiteral(LORVANE_SUPPORT_EMAIL);
    const QString title = QCoreApplication::translate("Lorvane", "No mail program");
    auto* alert = new QMessageBox(QMessageBox::NoIcon, title,
                                  QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()),
                                  QMessageBox::NoButton, parent);
    alert->setInformativeText(
        QCoreApplication::translate("Lorvane", "No mail program is set up. Write to us at %1.")
            .arg(address));
    alert->setObjectName(QStringLiteral("noEmailAccountAlert"));
    alert->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* copy = alert->addButton(QCoreApplication::translate("Lorvane", "Copy Address"),
                                  QMessageBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyAddressButton"));
    // Copying keeps the alert open: the user sees it worked and closes it.
    copy->disconnect();
    QObject::connect(copy, &QPushButton::clicked, alert, [address, copy] {
        QGuiApplication::clipboard()->setText(address);
        copy->setText(QCoreApplication::translate("Lorvane", "Copied"));
    });
    alert->setDefaultButton(
        alert->addButton(QCoreApplication::translate("Lorvane", "OK"), QMessageBox::AcceptRole));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    fitAlertToText(alert);
    openFocused(alert);
}

}  // namespace lorvane

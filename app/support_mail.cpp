#include "app/support_mail.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QSysInfo>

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

SupportMail::SupportMail(Opener opener) : opener_(std::move(opener)) {
    if (!opener_) {
        opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
}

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
    if (opener_(mailUrl())) {
        return;
    }
    auto* alert = new QMessageBox(
        QMessageBox::NoIcon, QCoreApplication::translate("Lorvane", "No email account"),
        QCoreApplication::translate("Lorvane", "Add a mail account in Settings to send mail."),
        QMessageBox::NoButton, parent);
    alert->setObjectName(QStringLiteral("noEmailAccountAlert"));
    alert->addButton(QCoreApplication::translate("Lorvane", "OK"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

}  // namespace lorvane

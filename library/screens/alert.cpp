/*
 * Builds the two message boxes that the screens share, a notice and a question. Both get their
 * look and lifetime from one helper, add their own buttons, and open without blocking, so an
 * answer arrives through a callback.
 */
#include "library/screens/alert.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/alert_width.h"

namespace lorvane {
namespace {

QMessageBox* makeBox(QWidget* parent, const QString& title, const QString& text) {
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("alert"));
    box->setWindowTitle(title);
    // The bold tags make this rich text, so the title is escaped: a file named "a<b" must show as
    // typed.
    box->setText(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()));
    box->setInformativeText(text);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    fitAlertToTitle(box);
    return box;
}

}  // namespace

QMessageBox* showAlert(QWidget* parent, const QString& title, const QString& text,
                       std::function<void()> dismissed) {
    QMessageBox* box = makeBox(parent, title, text);
    QPushButton* ok =
        box->addButton(QCoreApplication::translate("Lorvane", "OK"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    box->setEscapeButton(ok);
    box->setDefaultButton(ok);
    // Bound to the box closing and not to the button, so Escape runs `dismissed` too.
    QObject::connect(box, &QMessageBox::finished, box, [dismissed = std::move(dismissed)] {
        if (dismissed) {
            dismissed();
        }
    });
    openFocused(box);
    return box;
}

QMessageBox* showConfirmation(QWidget* parent, const QString& title, const QString& text,
                              const QString& confirmText, std::function<void()> confirmed) {
    QMessageBox* box = makeBox(parent, title, text);
    QPushButton* cancel =
        box->addButton(QCoreApplication::translate("Lorvane", "Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton* confirm = box->addButton(confirmText, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    // Enter and Escape both land on Cancel, so a stray key cannot confirm.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Bound to this button's click alone; other ways of closing leave `confirmed` uncalled.
    QObject::connect(confirm, &QPushButton::clicked, box, [confirmed = std::move(confirmed)] {
        if (confirmed) {
            confirmed();
        }
    });
    openFocused(box);
    return box;
}

}  // namespace lorvane

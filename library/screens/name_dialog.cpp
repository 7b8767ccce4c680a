/*
 * Builds a small dialog around one text field and keeps its confirm button in step with what is
 * typed. Accepting or rejecting closes the dialog, which then deletes itself, so it has to be
 * created with new and its text read while the accepted signal is being handled.
 */
#include "library/screens/name_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lorvane {

NameDialog::NameDialog(const QString& title, const QString& placeholder, const QString& confirmText,
                       const QString& text, QWidget* parent)
    : QDialog(parent), field_(new QLineEdit(text, this)) {
    setObjectName(QStringLiteral("nameDialog"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(340);

    auto* heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);

    field_->setObjectName(QStringLiteral("nameField"));
    field_->setPlaceholderText(placeholder);
    field_->setAccessibleName(placeholder);
    // A name passed in starts out selected, so typing replaces it at once.
    field_->selectAll();

    auto* buttons = new QDialogButtonBox(this);
    auto* cancel = buttons->addButton(QCoreApplication::translate("Lorvane", "Cancel"),
                                      QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Buttons in a dialog are auto-default and would take over Return when focused; turning that
    // off keeps Return on the confirm button.
    cancel->setAutoDefault(false);
    confirm_ = buttons->addButton(confirmText, QDialogButtonBox::AcceptRole);
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    confirm_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only an empty text disables the button; a single space counts as text. The direct call below
    // sets the first state, since the field got its initial text before the signal was connected.
    auto update = [this] { confirm_->setEnabled(!field_->text().isEmpty()); };
    connect(field_, &QLineEdit::textChanged, this, update);
    update();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(field_);
    layout->addWidget(buttons);
}

QString NameDialog::text() const {
    return field_->text();
}

}  // namespace lorvane

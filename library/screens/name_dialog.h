#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace lorvane {

// Asks for a name: a title, one text field with a placeholder, Cancel and a confirm button that
// is enabled only while the field holds text. Return confirms.
class NameDialog : public QDialog {
    Q_OBJECT

  public:
    NameDialog(const QString& title, const QString& placeholder, const QString& confirmText,
               const QString& text, QWidget* parent);

    QString text() const;
    QLineEdit* field() const { return field_; }
    QPushButton* confirmButton() const { return confirm_; }

  private:
    QLineEdit* field_;
    QPushButton* confirm_;
};

}  // namespace lorvane

#pragma once

#include <QLineEdit>

namespace lorvane {

class PasswordTextField;

class PasswordTextFieldDelegate {
  public:
    virtual ~PasswordTextFieldDelegate() = default;
    // Before every Backspace in the field, whatever the field holds.
    virtual void deleteTappedInPasswordTextField(PasswordTextField& field) = 0;
};

// One digit of a password: hidden, centred, no caret, digits only.
class PasswordTextField : public QLineEdit {
    Q_OBJECT

  public:
    explicit PasswordTextField(QWidget* parent = nullptr);

    void setPasswordTextFieldDelegate(PasswordTextFieldDelegate* delegate) { delegate_ = delegate; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    PasswordTextFieldDelegate* delegate_ = nullptr;
};

}  // namespace lorvane

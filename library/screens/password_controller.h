#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "library/screens/password_text_field.h"
#include "platform/view_controller.h"

class QAction;

namespace lorvane {

class Database;
class PasswordController;

class PasswordControllerDelegate {
  public:
    virtual ~PasswordControllerDelegate() = default;
    // Cancel was chosen.
    virtual void dismissPasswordController(PasswordController& controller) = 0;
    // Enter mode: the code typed is the stored password.
    virtual void passwordAcceptedForPasswordController(PasswordController& controller) {}
    // New-password mode: the same code was typed twice.
    virtual void passwordControllerSetPassword(PasswordController& controller,
                                               const std::string& password) {}
};

// The four-digit password screen. Enter mode checks the code; change mode checks the current
// code and goes on to new-password mode, which asks for a code twice on two screens of its
// navigation stack. Without a stored password every screen starts in new-password mode. A code
// is looked at only once all four fields hold a digit.
class PasswordController : public ViewController, private PasswordTextFieldDelegate {
    Q_OBJECT

  public:
    enum Type { Enter = 0, Change = 1, NewPassword = 2 };

    // `password`: on the confirming screen of new-password mode, the code typed before.
    PasswordController(std::shared_ptr<Database> database, Type type,
                       std::optional<std::string> password = std::nullopt,
                       bool hasCancelButton = true, QWidget* parent = nullptr);

    Type type() const { return type_; }
    bool hasCancelButton() const { return hasCancelButton_; }
    void setDelegate(PasswordControllerDelegate* delegate) { delegate_ = delegate; }
    PasswordControllerDelegate* delegate() const { return delegate_; }
    // Whether the screen sits in the preferences (it reserves less room below the fields).
    void setSettings(bool settings);

    PasswordTextField* field(int index) const { return fields_.at(static_cast<size_t>(index)); }

    void viewWillAppear() override;

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void fieldChanged(int index);
    void codeComplete(const std::string& code);
    void clearFields();
    void pushNewPasswordScreen(std::optional<std::string> password);
    void deleteTappedInPasswordTextField(PasswordTextField& field) override;

    const std::shared_ptr<Database> database_;
    Type type_;
    const std::optional<std::string> password_;
    const bool hasCancelButton_;
    bool typed_ = false;  // a digit was typed on this screen
    PasswordControllerDelegate* delegate_ = nullptr;
    std::array<PasswordTextField*, 4> fields_{};
    QWidget* keyboardSpace_ = nullptr;
};

}  // namespace lorvane

/*
 * Runs the four-digit password screen. Each digit typed reaches fieldChanged, which moves the
 * focus on and, at the fourth field, joins the digits for codeComplete to judge by type_. Choosing
 * a new password takes two instances on the navigation stack: the first pushes a second that
 * carries the code in password_ and compares it. Outcomes leave through the delegate alone; this
 * class checks the database's password but never writes it. Cancel, the back keys, the mouse's
 * back button and an early Backspace all end in the same dismiss call.
 */
#include "library/screens/password_controller.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "library/database.h"
#include "library/screens/alert.h"
#include "library/screens/screen_text.h"
#include "platform/images.h"
#include "platform/navigation_controller.h"

namespace lorvane {
namespace {

// Must match the fixed size PasswordTextField gives itself, as the band's margins are worked out
// from it.
constexpr int kFieldSize = 44;
constexpr int kFieldSpacing = 18;
constexpr int kStripHeight = 62;

// The band behind the four fields, drawn from the "PasswordBar" pattern.
class PasswordBar : public QWidget {
  public:
    explicit PasswordBar(QWidget* parent) : QWidget(parent) { setFixedHeight(kStripHeight); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(
            rect(), images::pixmap(QStringLiteral("PasswordBar"), size(), devicePixelRatioF()));
    }
};

}  // namespace

PasswordController::PasswordController(std::shared_ptr<Database> database, Type type,
                                       std::optional<std::string> password, bool hasCancelButton,
                                       QWidget* parent)
    : ViewController(parent),
      database_(std::move(database)),
      type_(type),
      password_(std::move(password)),
      hasCancelButton_(hasCancelButton) {
    setObjectName(QStringLiteral("passwordController"));
    // Without a stored password there is nothing to check a code against, so Enter and Change both
    // become NewPassword, and type() reports that instead of what the caller asked for.
    if (!database_->hasPassword()) {
        type_ = NewPassword;
    }
    // A code passed in marks the second, confirming screen.
    if (password_) {
        setTitle(lorvaneText("Re-enter New Password"));
    } else {
        setTitle(type_ == NewPassword ? lorvaneText("Enter New Password")
                                      : lorvaneText("Enter Password"));
    }
    if (hasCancelButton_) {
        auto* cancel = new QAction(lorvaneText("Cancel"), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(cancel, &QAction::triggered, this, [this] {
            if (delegate_) {
                delegate_->dismissPasswordController(*this);
            }
        });
        setLeftBarActions({cancel});
    }

    setAutoFillBackground(true);
    auto* lock = new QLabel(this);
    lock->setObjectName(QStringLiteral("lockImage"));
    lock->setPixmap(images::pixmap(QStringLiteral("Lock"), QSize(64, 64), devicePixelRatioF()));
    lock->setAlignment(Qt::AlignCenter);
    lock->setAccessibleName(lorvaneText("Locked"));

    auto* bar = new PasswordBar(this);
    auto* row = new QHBoxLayout(bar);
    // (62 - 44) / 2 leaves 9 pixels above and below, exactly the height the fields need.
    row->setContentsMargins(0, (kStripHeight - kFieldSize) / 2, 0, (kStripHeight - kFieldSize) / 2);
    row->setSpacing(kFieldSpacing);
    row->addStretch();
    for (int index = 0; index < 4; ++index) {
        auto* field = new PasswordTextField(bar);
        field->setObjectName(QStringLiteral("passwordField%1").arg(index + 1));
        field->setAccessibleName(lorvaneText("Password digit %1").arg(index + 1));
        field->setPasswordTextFieldDelegate(this);
        connect(field, &QLineEdit::textChanged, this, [this, index] { fieldChanged(index); });
        fields_[static_cast<size_t>(index)] = field;
        row->addWidget(field);
    }
    row->addStretch();

    // Where a touch screen would show its keyboard; on the desktop it keeps the fields above the
    // middle.
    keyboardSpace_ = new QWidget(this);
    keyboardSpace_->setMinimumHeight(72);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The height left by the band is shared 3 to 2 between the lock and the space below: 500
    // pixels become 300 and 200.
    layout->addWidget(lock, 3);
    layout->addWidget(bar);
    layout->addWidget(keyboardSpace_, 2);
}

void PasswordController::setSettings(bool settings) {
    keyboardSpace_->setMinimumHeight(settings ? 0 : 72);
}

void PasswordController::viewWillAppear() {
    clearFields();
}

// Signals are blocked so that emptying the fields does not run fieldChanged. typed_ stays as it
// is: after a wrong code, Backspace in the first field no longer leaves the screen.
void PasswordController::clearFields() {
    for (PasswordTextField* field : fields_) {
        field->blockSignals(true);
        field->clear();
        field->blockSignals(false);
    }
    fields_[0]->setFocus();
    // Before the screen is shown focus does not stick; ask again once it is.
    QTimer::singleShot(0, fields_[0], [field = fields_[0]] { field->setFocus(); });
}

void PasswordController::fieldChanged(int index) {
    PasswordTextField* field = fields_.at(static_cast<size_t>(index));
    // Replacing a digit clears the field first and then inserts the new one, so the text can
    // change twice; the empty step is ignored here.
    if (field->text().isEmpty()) {
        return;
    }
    typed_ = true;
    // Only a change in the fourth field gets past this point. Filling a gap in the second field
    // just moves the focus to the third, and the code is judged once the fourth is typed again.
    if (index < 3) {
        fields_.at(static_cast<size_t>(index) + 1)->setFocus();
        return;
    }
    std::string code;
    for (PasswordTextField* digit : fields_) {
        if (digit->text().size() != 1) {
            // A field left empty (typed out of order): go to it instead of judging three digits.
            digit->setFocus();
            return;
        }
        code += digit->text().toStdString();
    }
    codeComplete(code);
}

// Acts on a full code. Closing the screen after success is left to the delegate; without one, an
// accepted code has no effect.
void PasswordController::codeComplete(const std::string& code) {
    auto invalid = [this] {
        showAlert(this, lorvaneText("Error"), lorvaneText("Invalid password"),
                  [this] { clearFields(); });
    };
    switch (type_) {
        case Enter:
            if (database_->checkPassword(code)) {
                if (delegate_) {
                    delegate_->passwordAcceptedForPasswordController(*this);
                }
            } else {
                invalid();
            }
            break;
        case Change:
            if (database_->checkPassword(code)) {
                // The current code was right. Passing no code makes the next screen the first of
                // the two that ask for the new one.
                pushNewPasswordScreen(std::nullopt);
            } else {
                invalid();
            }
            break;
        case NewPassword:
            // First screen: typing 1234 pushes a second screen holding "1234". There password_ is
            // set, so the new code is compared with it and reported only if equal.
            if (!password_) {
                pushNewPasswordScreen(code);
            } else if (code == *password_) {
                if (delegate_) {
                    delegate_->passwordControllerSetPassword(*this, code);
                }
            } else {
                // password_ is fixed for this screen's lifetime, so after a mismatch it goes back
                // to the first screen to choose a code afresh.
                showAlert(this, lorvaneText("Error"), lorvaneText("Passwords did not match"),
                          [this] {
                              if (NavigationController* navigation = navigationController()) {
                                  navigation->popViewController();
                              }
                          });
            }
            break;
    }
}

void PasswordController::pushNewPasswordScreen(std::optional<std::string> password) {
    auto* next =
        new PasswordController(database_, NewPassword, std::move(password), hasCancelButton_);
    // The delegate and the reserved height are copied now; changing them on this screen later does
    // not reach the pushed one.
    next->setDelegate(delegate_);
    next->keyboardSpace_->setMinimumHeight(keyboardSpace_->minimumHeight());
    if (NavigationController* navigation = navigationController()) {
        navigation->pushViewController(next);
    } else {
        // The new screen was created without a parent, so with no navigation stack to take it, it
        // has to be deleted here.
        delete next;
    }
}

void PasswordController::deleteTappedInPasswordTextField(PasswordTextField& field) {
    // Backspace before anything was typed goes back, as it does on the other screens; once a
    // digit was typed it only ever deletes.
    if (!typed_ && &field == fields_.front() && hasCancelButton_ && delegate_) {
        // The delegate must not delete this screen at once: the field is still inside its key
        // handler and goes on to use itself when this returns.
        delegate_->dismissPasswordController(*this);
        return;
    }
    // After typing 1 and 2 the focus is in the empty third field; Backspace there goes back to the
    // second and clears the 2. The loop starts at 1 because the first field has none before it.
    for (size_t index = 1; index < fields_.size(); ++index) {
        if (fields_[index] == &field) {
            fields_[index - 1]->setFocus();
            fields_[index - 1]->clear();
            return;
        }
    }
}

namespace {

bool isBackKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_Escape || key.key() == Qt::Key_Back ||
           key.matches(QKeySequence::Back);
}

}  // namespace

bool PasswordController::event(QEvent* event) {
    // Alt+Left is the navigation's shortcut too: here it is this screen's own key.
    if (event->type() == QEvent::ShortcutOverride && hasCancelButton_ &&
        isBackKey(*static_cast<QKeyEvent*>(event))) {
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead
        // of firing a shortcut, so it can arrive in keyPressEvent below.
        event->accept();
        return true;
    }
    return ViewController::event(event);
}

void PasswordController::keyPressEvent(QKeyEvent* event) {
    // Escape and the desktop's back keys cancel, as the Cancel button does.
    if (isBackKey(*event) && hasCancelButton_ && delegate_) {
        delegate_->dismissPasswordController(*this);
    }
    // Without a Cancel button nothing leaves this screen but the right code.
    event->accept();
}

// The digit fields ignore the back button, so a press over them arrives here as well. Every press
// is accepted, which keeps it from travelling on to the parent widgets.
void PasswordController::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton && hasCancelButton_ && delegate_) {
        delegate_->dismissPasswordController(*this);
    }
    event->accept();
}

}  // namespace lorvane

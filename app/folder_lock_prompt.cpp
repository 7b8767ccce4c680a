/*
 * Asks for the application password over a window and runs a callback once the code is accepted.
 * Each request builds a controller and hangs a small delegate on it as a Qt child; the delegate is
 * then given the overlay, because it is the one that closes it. Dismissal and acceptance both
 * close the overlay, but only acceptance runs the callback.
 */
#include "app/folder_lock_prompt.h"

#include <QPointer>

#include "library/database.h"
#include "library/screens/password_controller.h"
#include "library/screens/password_overlay.h"

namespace lorvane {
namespace {

// Answers one password screen, then goes with it.
class PromptAnswer : public QObject, public PasswordControllerDelegate {
  public:
    PromptAnswer(PasswordController* controller, std::function<void()> accepted)
        : QObject(controller), accepted_(std::move(accepted)) {
        controller->setDelegate(this);
    }
    void setOverlay(PasswordOverlay* overlay) { overlay_ = overlay; }

    void dismissPasswordController(PasswordController&) override { close(); }
    void passwordAcceptedForPasswordController(PasswordController&) override {
        // Copied to a local first, so the callback stays usable even if closing the overlay
        // deletes the controller and this child with it.
        auto accepted = accepted_;
        close();
        if (accepted) {
            accepted();
        }
    }

  private:
    void close() {
        if (overlay_) {
            overlay_->dismiss();
        }
    }

    std::function<void()> accepted_;
    QPointer<PasswordOverlay> overlay_;
};

}  // namespace

bool PasswordFolderLockPrompt::isLocked(const std::string& folder) {
    // Without a database no folder counts as locked.
    return database_ && database_->isPasswordFolder(folder);
}

void PasswordFolderLockPrompt::requestPassword(QWidget* window, bool cancellable,
                                               std::function<void()> accepted) {
    auto* controller =
        new PasswordController(database_, PasswordController::Enter, std::nullopt, cancellable);
    auto* answer = new PromptAnswer(controller, std::move(accepted));
    answer->setOverlay(PasswordOverlay::present(window, controller));
}

}  // namespace lorvane

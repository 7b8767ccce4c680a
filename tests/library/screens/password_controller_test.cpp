// The password screen and the locks of the folder lists, on a real store.
#include "library/screens/password_controller.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPointer>

#include "documents_fixture.h"
#include "library/screens/name_dialog.h"
#include "library/screens/password_overlay.h"
#include "library/screens/select_folder_controller.h"
#include "platform/navigation_controller.h"

namespace lorvane {
namespace {

// Reaches the password screen through the widget tree: the overlay is a descendant of the
// navigation window and carries a navigation stack of its own, whose top is the screen. Both are
// looked up afresh on each call, so a test sees the current state.
class PasswordTest : public test::DocumentsFixture {
  protected:
    PasswordOverlay* overlay() const {
        // A dismissed overlay waits hidden for its deferred deletion.
        for (PasswordOverlay* found : navigation_->findChildren<PasswordOverlay*>()) {
            if (found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }
    // Null when no overlay is visible, which lets wait conditions call this before the screen has
    // appeared.
    PasswordController* screen() const {
        PasswordOverlay* shown = overlay();
        return shown ? qobject_cast<PasswordController*>(shown->navigation()->topViewController())
                     : nullptr;
    }
    // Types a code as a user does: each digit into the field that has the focus.
    void type(const std::string& code) {
        // The focus is read again for each digit because an accepted digit moves it on: after "12"
        // it is in field 2. The assertion stops the typing if the focus has gone anywhere but a
        // code field.
        for (char digit : code) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(qobject_cast<PasswordTextField*>(focus), nullptr) << "digit " << digit;
            QTest::keyClick(focus, digit);
        }
    }
    void showFocused(bool checkPassword = false) {
        showDocuments(checkPassword);
        // QApplication::focusWidget is null while no window of the application is active, so type
        // depends on this activation.
        navigation_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(navigation_.get()));
    }
    // The title tells the steps of the dialogue apart, so waiting for it also proves that the
    // previous code was taken.
    void waitForScreen(const QString& title) {
        ASSERT_TRUE(test::processEventsUntil([&] {
            return screen() && screen()->title() == title;
        })) << title.toStdString();
        QCoreApplication::processEvents();  // the focus of a new screen is set once it shows
    }
    QAction* lockAction() const {
        return navigation_->findChild<QAction*>(QStringLiteral("lockButton"));
    }
};

// With no password stored yet, locking has to create one, hence the two entries. Documents itself
// is the folder being locked.
TEST_F(PasswordTest, FirstLockAsksTwiceThenLocksAndStores) {
    showFocused();
    DocumentsController* root = top();
    root->setEditing(true);
    lockAction()->trigger();
    waitForScreen("Enter New Password");
    type("1234");
    waitForScreen("Re-enter New Password");
    type("1234");
    // The overlay goes once the second code matches; the store and the list are checked after
    // that.
    ASSERT_TRUE(test::processEventsUntil([&] { return overlay() == nullptr; }));
    EXPECT_TRUE(database_->isPasswordFolder(documents_));
    EXPECT_TRUE(database_->checkPassword("1234"));
    EXPECT_TRUE(root->isLocked());
    // The same action serves both directions, and its text follows the state of the folder.
    EXPECT_EQ(lockAction()->text(), "Unlock Folder");
    EXPECT_FALSE(root->isEditing());
    EXPECT_TRUE(root->listView()->isEnabled());

    // Unlocking asks for the stored password.
    root->setEditing(true);
    // Locking ended the editing mode, so it had to be switched on again before the action is used
    // a second time.
    lockAction()->trigger();
    waitForScreen("Enter Password");
    type("1234");
    ASSERT_TRUE(test::processEventsUntil([&] { return overlay() == nullptr; }));
    EXPECT_FALSE(database_->isPasswordFolder(documents_));
    EXPECT_TRUE(database_->hasPassword());  // unlocking never forgets the password
}

// The codes 1234 and 5678 differ, so the dialogue starts over from the first entry and nothing
// reaches the store.
TEST_F(PasswordTest, MismatchReturnsToTheFirstNewCode) {
    showFocused();
    top()->setEditing(true);
    lockAction()->trigger();
    waitForScreen("Enter New Password");
    type("1234");
    waitForScreen("Re-enter New Password");
    type("5678");
    ASSERT_TRUE(test::processEventsUntil([this] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->informativeText(), "Passwords did not match");
    clickAlertButton("okButton");
    waitForScreen("Enter New Password");
    // The code has four fields, and the rejected attempt must not leave digits in them.
    for (int index = 0; index < 4; ++index) {
        EXPECT_TRUE(screen()->field(index)->text().isEmpty());
    }
    EXPECT_FALSE(database_->hasPassword());
    // Cancel leaves without a lock.
    screen()->leftBarActions().front()->trigger();
    EXPECT_TRUE(test::processEventsUntil([&] { return overlay() == nullptr; }));
    EXPECT_FALSE(database_->isPasswordFolder(documents_));
}

// The password and the lock are stored before the list is shown, so its first rows already carry
// the lock picture.
TEST_F(PasswordTest, LockedFolderOpensOnlyWithTheRightCode) {
    std::filesystem::create_directory(std::filesystem::path(documents_) / "Secret");
    writeFile("Secret/hidden.txt");
    database_->setPassword("4321");
    database_->addPasswordFolder(documents_ + "/Secret");
    showFocused();
    DocumentsController* root = top();
    EXPECT_EQ(rowText(*root, "Secret", FileItemModel::PictureRole), "LockFolderPlaceholder");
    root->openRow(root->model()->rowOfPath(documents_ + "/Secret"));
    waitForScreen("Enter Password");
    // The folder is not pushed while its code is being asked for; the root list remains on top
    // beneath the overlay.
    EXPECT_EQ(top(), root);

    type("1111");
    ASSERT_TRUE(test::processEventsUntil([this] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->informativeText(), "Invalid password");
    clickAlertButton("okButton");
    for (int index = 0; index < 4; ++index) {
        EXPECT_TRUE(screen()->field(index)->text().isEmpty());
    }
    // A wrong code empties the fields and puts the focus back in the first one, so the next code
    // can be typed straight away.
    EXPECT_TRUE(screen()->field(0)->hasFocus());
    type("4321");
    ASSERT_TRUE(test::processEventsUntil([&] { return overlay() == nullptr; }));
    // Fatal, because the path below is meant to be that of a newly pushed list.
    ASSERT_NE(top(), root);
    EXPECT_EQ(top()->path(), documents_ + "/Secret");
}

// Deleting or renaming a locked folder, or one that holds a locked folder, takes the locked
// folder along: each asks for the code first, as opening does; cancelling does nothing. (Folders
// are not moved from the lists: the move button is off while one is selected.)
TEST_F(PasswordTest, MovingIntoALockedFolderShowsItsBadgeAndAsksForTheCode) {
    const std::filesystem::path documents(documents_);
    // Kept gives Secret a subfolder, so the empty list found in the picker later shows that it is
    // being hidden, not that there is nothing to list.
    std::filesystem::create_directories(documents / "Secret" / "Kept");
    std::filesystem::create_directories(documents / "Box");
    writeFile("Box/note.txt");
    writeFile("a.txt");
    database_->setPassword("4321");
    database_->addPasswordFolder(documents_ + "/Secret");
    showFocused();
    DocumentsController* root = top();
    root->setEditing(true);
    // Rows are added to the selection one at a time, so anything already selected would be moved
    // too.
    root->listView()->clearSelection();
    for (const char* name : {"Box", "a.txt"}) {  // a folder moves like a file
        root->selectRow(root->model()->rowOfPath(documents_ + "/" + name));
    }
    QAction* move = root->findChild<QAction*>(QStringLiteral("moveButton"));
    // The action stays enabled with a folder among the selected rows.
    ASSERT_TRUE(move->isEnabled());
    move->trigger();
    // A QPointer becomes null when the dialog is deleted, so it never dangles once the picker has
    // closed.
    QPointer<QDialog> picker;
    ASSERT_TRUE(test::processEventsUntil([&] {
        picker = root->findChild<QDialog*>(QStringLiteral("folderPicker"));
        return picker && picker->isVisible();
    }));
    auto* navigation = picker->findChild<NavigationController*>();
    auto* page = qobject_cast<SelectFolderController*>(navigation->topViewController());
    ASSERT_NE(page, nullptr);
    QListWidgetItem* secret = nullptr;
    for (int row = 0; row < page->list()->count(); ++row) {
        if (page->list()->item(row)->text() == "Secret") {
            secret = page->list()->item(row);
        }
    }
    ASSERT_NE(secret, nullptr);
    EXPECT_EQ(secret->data(Qt::AccessibleTextRole).toString(), "Secret, locked");
    // Item views take mouse input on their viewport, and visualItemRect is given in the viewport's
    // coordinates, so the two fit together.
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {},
                      page->list()->visualItemRect(secret).center());
    // The click opened Secret as a further page in the picker's own stack, so the page has to be
    // fetched again.
    page = qobject_cast<SelectFolderController*>(navigation->topViewController());
    ASSERT_EQ(page->path(), documents_ + "/Secret");
    EXPECT_EQ(page->list()->count(), 0) << "a locked folder keeps its folders to itself";
    page->moveAction()->trigger();

    waitForScreen("Enter Password");
    EXPECT_TRUE(std::filesystem::exists(documents / "a.txt")) << "nothing moves before the code";
    // A window manager gives the window the keyboard back once the picker has gone.
    navigation_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigation_.get()));
    type("4321");
    // The disk is polled for both results, and note.txt shows that Box arrived with its contents.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return std::filesystem::exists(documents / "Secret" / "a.txt") &&
               std::filesystem::exists(documents / "Secret" / "Box" / "note.txt");
    }));
    // Box has left its old place, which tells a move from a copy.
    EXPECT_FALSE(std::filesystem::exists(documents / "Box"));
}

// Two kinds of lock are covered: Secret is locked itself, while Holder is open but contains the
// locked Inner. Target has no lock and serves as the counterexample at the end.
TEST_F(PasswordTest, LockedFoldersAreDeletedMovedAndRenamedOnlyWithTheCode) {
    const std::filesystem::path documents(documents_);
    std::filesystem::create_directories(documents / "Secret");
    std::filesystem::create_directories(documents / "Holder" / "Inner");
    std::filesystem::create_directories(documents / "Target");
    writeFile("Secret/hidden.txt");
    database_->setPassword("4321");
    database_->addPasswordFolder(documents_ + "/Secret");
    database_->addPasswordFolder(documents_ + "/Holder/Inner");
    showFocused();
    DocumentsController* root = top();
    // Selects exactly one row in editing mode and fires the named toolbar action; each call sets
    // this up anew, so the attempts do not depend on what the previous one left behind.
    const auto trigger = [&](const char* button, const std::string& name) {
        root->setEditing(true);
        root->listView()->clearSelection();
        root->selectRow(root->model()->rowOfPath(documents_ + "/" + name));
        root->findChild<QAction*>(QString::fromLatin1(button))->trigger();
    };
    // Returns whatever the action would open once allowed: the name dialog for a rename, a message
    // box for a deletion. Null means the action has not gone ahead.
    const auto shown = [&](const char* what) -> QWidget* {
        if (std::string(what) == "rename") {
            return root->findChild<NameDialog*>();
        }
        return alert();
    };
    struct Case {
        const char* button;
        const char* what;
        const char* name;
    };
    for (const Case& attempt :
         {Case{"renameButton", "rename", "Secret"}, Case{"renameButton", "rename", "Holder"},
          Case{"deleteButton", "delete", "Secret"}, Case{"deleteButton", "delete", "Holder"}}) {
        SCOPED_TRACE(std::string(attempt.what) + " " + attempt.name);
        trigger(attempt.button, attempt.name);
        waitForScreen("Enter Password");
        EXPECT_EQ(shown(attempt.what), nullptr) << attempt.what << " " << attempt.name;
        screen()->leftBarActions().front()->trigger();  // Cancel
        ASSERT_TRUE(test::processEventsUntil([&] { return overlay() == nullptr; }));
        // One more pass through the events gives a dialog queued by the cancelled request the
        // chance to appear before its absence is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(attempt.what), nullptr) << attempt.what << " " << attempt.name;
        EXPECT_TRUE(std::filesystem::is_directory(documents / attempt.name));
    }
    // The Delete key outside editing asks too.
    root->setEditing(false);
    // Outside editing the row is made current instead of going through selectRow. The index comes
    // from the view's own model, as setCurrentIndex requires.
    root->listView()->setCurrentIndex(
        root->listView()->model()->index(root->model()->rowOfPath(documents_ + "/Secret"), 0));
    QTest::keyClick(root->listView(), Qt::Key_Delete);
    waitForScreen("Enter Password");
    EXPECT_EQ(alert(), nullptr);
    screen()->leftBarActions().front()->trigger();
    ASSERT_TRUE(test::processEventsUntil([&] { return overlay() == nullptr; }));

    // With the code: the rename goes on, the lock follows the folder.
    trigger("renameButton", "Secret");
    waitForScreen("Enter Password");
    type("4321");
    NameDialog* dialog = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] {
        dialog = root->findChild<NameDialog*>();
        return dialog && dialog->isVisible();
    }));
    // Selecting everything makes the typed name replace the text in the field instead of being
    // added to it.
    dialog->field()->selectAll();
    QTest::keyClicks(dialog->field(), "Vault");
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    // Delivers pending deletions, so that a later findChild does not come upon the dialog that has
    // just closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(std::filesystem::is_directory(documents / "Vault"));
    // Locks are stored by path, so the entry for Secret has to become one for Vault or the renamed
    // folder would open freely.
    EXPECT_TRUE(database_->isPasswordFolder(documents_ + "/Vault"));

    // With the code, the folder holding a locked one is deleted after the confirmation.
    trigger("deleteButton", "Holder");
    waitForScreen("Enter Password");
    navigation_->activateWindow();  // the name dialog had the focus last
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigation_.get()));
    // Reactivating the window need not put the focus in a code field, and type fails without it.
    screen()->field(0)->setFocus();
    type("4321");
    ASSERT_TRUE(test::processEventsUntil([this] { return alert() != nullptr; }));
    clickAlertButton("confirmButton");
    EXPECT_FALSE(std::filesystem::exists(documents / "Holder"));
    // Deleting Holder also removes the lock entry of the folder inside it; a leftover entry would
    // lock a new folder created at the same path.
    EXPECT_FALSE(database_->isPasswordFolder(documents_ + "/Holder/Inner"));

    // An unlocked folder asks nothing.
    trigger("renameButton", "Target");
    // The name dialog appears without a code having been typed, and the check below confirms that
    // no overlay came with it.
    ASSERT_TRUE(test::processEventsUntil([&] {
        auto* shownDialog = root->findChild<NameDialog*>();
        return shownDialog && shownDialog->isVisible();
    }));
    EXPECT_EQ(overlay(), nullptr);
}

// Follows the focus and the digits through a partly typed code, then enters the whole code to show
// that nothing stray was left behind.
TEST_F(PasswordTest, BackspaceClearsThePreviousDigit) {
    database_->setPassword("1234");
    database_->addPasswordFolder(documents_ + "/Secret");
    std::filesystem::create_directory(std::filesystem::path(documents_) / "Secret");
    showFocused();
    // Secret is the sole entry in Documents, so it is row 0.
    top()->openRow(0);
    waitForScreen("Enter Password");
    type("12");
    PasswordController* shown = screen();
    EXPECT_TRUE(shown->field(2)->hasFocus());
    // After "12" the focus is in the empty field 2. Backspace there steps back to field 1 and
    // clears the 2, leaving the 1 in field 0.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_TRUE(shown->field(1)->hasFocus());
    EXPECT_TRUE(shown->field(1)->text().isEmpty());
    EXPECT_EQ(shown->field(0)->text(), "1");
    // Backspace in the first field only deletes its own digit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    // Of the two presses, the first starts in the empty field 1 and so clears the 1 in field 0;
    // the second has no field before it and leaves the focus where it is.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_TRUE(shown->field(0)->hasFocus());
    EXPECT_TRUE(shown->field(0)->text().isEmpty());
    type("1234");
    EXPECT_TRUE(test::processEventsUntil([&] { return overlay() == nullptr; }));
}

// Here the root list itself is locked and there is no earlier screen to go back to, so the right
// code is the one way on that the test finds.
TEST_F(PasswordTest, LockedDocumentsAtStartCannotBeEscaped) {
    writeFile("private name.txt");
    database_->setPassword("2468");
    database_->addPasswordFolder(documents_);
    showFocused(true);
    waitForScreen("Enter Password");
    PasswordOverlay* shown = overlay();
    EXPECT_TRUE(screen()->leftBarActions().isEmpty());  // no Cancel
    EXPECT_EQ(shown->geometry(), navigation_->rect());
    // The overlay covers the list, but disabling the list as well keeps it from taking input
    // underneath.
    EXPECT_FALSE(top()->listView()->isEnabled());

    // Escape is sent both to the focused field and to the overlay itself, since either could
    // handle the key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(shown, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay(), shown);
    // The overlay has to follow the window's size; otherwise enlarging the window from 640 by 420
    // would uncover part of the list.
    navigation_->resize(800, 500);
    EXPECT_EQ(shown->geometry(), navigation_->rect());

    const std::string folder = test::mediaPath("screenshots");
    // Saving the picture does not create missing folders, so the folder is made first.
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(navigation_->grab().save(QString::fromStdString(folder + "/locked-documents.png")));

    type("2468");
    ASSERT_TRUE(test::processEventsUntil([&] { return overlay() == nullptr; }));
    EXPECT_TRUE(top()->listView()->isEnabled());
    // Unlocking uncovers the list that was there already; no second one is pushed for the same
    // folder.
    EXPECT_EQ(top(), navigation_->viewControllers().front());
}

// A password screen belongs to the list that asked for it, so removing that list must remove the
// overlay and free the list below.
TEST_F(PasswordTest, AListLeavingTakesItsPasswordScreenAlong) {
    std::filesystem::create_directory(std::filesystem::path(documents_) / "Secret");
    database_->setPassword("1357");
    showFocused();
    DocumentsController* root = top();
    DocumentsController* secret = root->pushDocumentsController(documents_ + "/Secret");
    // The lock is added after the push, so that the folder opens without a code and the screen
    // comes from the list's own check.
    database_->addPasswordFolder(documents_ + "/Secret");
    secret->setCheckPassword(true);
    // Called directly because the list is already on the stack and would not appear again by
    // itself.
    secret->viewWillAppear();
    waitForScreen("Enter Password");
    // The whole stack is blocked, including the list underneath the one that asked.
    EXPECT_FALSE(root->listView()->isEnabled());

    navigation_->popViewController();
    // The popped list and its overlay may be waiting for deferred deletion, which is forced here;
    // the pointer to the popped list is not used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_EQ(top(), root);
    EXPECT_TRUE(root->listView()->isEnabled());
}

}  // namespace
}  // namespace lorvane

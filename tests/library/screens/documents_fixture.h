/*
 * Gives a test a folder tree on disk, a real database file and a shown navigation window, so the
 * screens run against actual storage with the player replaced by a recorder. SetUp builds the
 * folders and the store, showDocuments then puts a root list on the navigation stack, and TearDown
 * takes the widgets down before the store. Whatever reads the stack, such as top, needs
 * showDocuments to have run first. The other helpers put files into Documents, read a list's model
 * or work the open message box.
 */
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "library/database.h"
#include "library/screens/documents_controller.h"
#include "library/screens/file_item_model.h"
#include "library/screens/player_presenter.h"
#include "platform/navigation_controller.h"
#include "platform/theme.h"
#include "support/qt_events.h"
#include "support/test_media.h"

namespace lorvane::test {

// The player, as the lists see it: what was presented, in order.
class RecordingPresenter : public PlayerPresenter {
  public:
    struct Presentation {
        std::shared_ptr<MediaFile> current;
        std::vector<std::shared_ptr<MediaFile>> list;
        int repeatMode;
        bool shuffle;
    };
    void presentMediaPlayer(std::shared_ptr<MediaFile> current,
                            std::vector<std::shared_ptr<MediaFile>> list, int repeatMode,
                            bool shuffle) override {
        presented.push_back({std::move(current), std::move(list), repeatMode, shuffle});
    }
    // Turns true with the first presentation and stays true after a dismissal, because dismissing
    // leaves the record untouched.
    bool isPresentingMediaPlayer() const override { return !presented.empty(); }
    void dismissMediaPlayer(bool) override {}
    std::vector<Presentation> presented;
};

// A home of its own per test: Documents, a real store, preferences in the build tree.
class DocumentsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // A function-local static runs its initialiser once per process, so the first test applies
        // the theme and later ones reuse it.
        static const bool themed = [] {
            theme::apply(*qApp);
            return true;
        }();
        (void)themed;
        home_ = scratchFolder("home");
        documents_ = (home_ / "Documents").string();
        // Both folders are made before the store is opened, since the database path lies inside
        // Library.
        std::filesystem::create_directories(documents_);
        std::filesystem::create_directories(home_ / "Library");
        database_ = std::make_shared<Database>((home_ / "Library" / "Database.sqlite").string());
    }

    void TearDown() override {
        navigation_.reset();
        // Popped screens and closed dialogs go now, while the store is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    DocumentsEnvironment environment() {
        DocumentsEnvironment environment;
        environment.database = database_;
        environment.documents = documents_;
        // A bare pointer to the fixture's own member, so a controller built from this must not
        // outlive the fixture.
        environment.player = &presenter_;
        environment.settleInterval = 100;
        return environment;
    }

    // The root list of Documents in a navigation stack, shown.
    DocumentsController* showDocuments(bool checkPassword = false) {
        auto* root = new DocumentsController(environment(), documents_);
        // Both flags are set before the list enters the stack and is shown, so they already hold
        // at its first appearance.
        root->setRoot(true);
        root->setCheckPassword(checkPassword);
        navigation_ = std::make_unique<NavigationController>(root);
        navigation_->resize(640, 420);
        navigation_->show();
        return root;
    }

    // Null when the top screen is of another type.
    DocumentsController* top() const {
        return qobject_cast<DocumentsController*>(navigation_->topViewController());
    }

    void copyMedia(const std::string& name, const std::string& as) const {
        std::filesystem::copy_file(mediaPath(name), std::filesystem::path(documents_) / as);
    }
    // Replaces an existing file. The name may include a subfolder, as in Secret/hidden.txt, which
    // must exist beforehand because a failed open is not reported here.
    void writeFile(const std::string& name, const std::string& content = "text") const {
        std::ofstream(std::filesystem::path(documents_) / name) << content;
    }

    static std::vector<std::string> names(const DocumentsController& controller) {
        std::vector<std::string> result;
        for (const FileItem& item : controller.model()->items()) {
            result.push_back(item.filename);
        }
        return result;
    }

    // A name that is not in the model also gives false, so this can serve as a wait condition.
    static bool analysed(const DocumentsController& controller, const std::string& name) {
        for (const FileItem& item : controller.model()->items()) {
            if (item.filename == name) {
                return item.mediaFile && item.mediaFile->mediaType != MediaTypeUnknown;
            }
        }
        return false;
    }

    static QString rowText(const DocumentsController& controller, const std::string& name,
                           int role) {
        const int row = controller.model()->rowOfPath(controller.path() + "/" + name);
        return controller.model()->index(row).data(role).toString();
    }

    // The open message box of the window, if any.
    QMessageBox* alert() const {
        // Hidden boxes are skipped, since a closed one can stay among the top-level widgets until
        // it is deleted.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                return box;
            }
        }
        return nullptr;
    }
    // Finds the button by object name and returns once the box is gone, so the caller can check
    // what the click led to. A failed assertion leaves just this helper; the calling test goes on.
    void clickAlertButton(const char* name) {
        ASSERT_TRUE(processEventsUntil([this] { return alert() != nullptr; }));
        QMessageBox* box = alert();
        auto* button = box->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([this] { return alert() == nullptr; }));
    }

    std::filesystem::path home_;
    std::string documents_;
    std::shared_ptr<Database> database_;
    RecordingPresenter presenter_;
    std::unique_ptr<NavigationController> navigation_;
};

}  // namespace lorvane::test

// The way most users play: a movie chosen in the file manager of the real application plays in
// the window's player screen (real engine, GL through Mesa on a virtual X server); Escape closes
// it and stores where it stopped, and choosing it again starts there.
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QListView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/app_delegate.h"
#include "app/file_manager_controller.h"
#include "app/menu_controller.h"
#include "app/window_player_presenter.h"
#include "library/database.h"
#include "library/screens/documents_controller.h"
#include "library/screens/file_item_model.h"
#include "platform/root_view_controller.h"
#include "platform/theme.h"
#include "player/screens/media_player_controller.h"
#include "support/qt_events.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

class FileManagerPlaybackTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid() && config_.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
        const Paths paths(home_.path().toStdString());
        fs::create_directories(paths.documents());
        movie_ = paths.documents() + "/Movie.mkv";
        fs::copy_file(test::mediaPath("movie_10s.mkv"), movie_);
        app_ = std::make_unique<AppDelegate>(paths);
        app_->launch();
    }

    DocumentsController* list() const {
        return qobject_cast<DocumentsController*>(app_->menu()->fileManager()->topViewController());
    }

    // Chooses the movie's row with the keyboard, as a user does.
    void chooseMovie() {
        DocumentsController* documents = list();
        ASSERT_TRUE(documents);
        // Chosen once the list knows it as a movie (before that it would go to another program).
        ASSERT_TRUE(test::processEventsUntil([&] {
            const int row = documents->model()->rowOfPath(movie_);
            const auto& item = row >= 0 ? documents->model()->item(row) : FileItem();
            return item.mediaFile && item.mediaFile->mediaType == MediaTypeVideo;
        }));
        QListView* view = documents->listView();
        view->setFocus();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            if (view->model()->index(row, 0).data().toString() == "Movie.mkv") {
                view->setCurrentIndex(view->model()->index(row, 0));
            }
        }
        ASSERT_TRUE(view->currentIndex().isValid());
        QTest::keyClick(view, Qt::Key_Return);
    }

    MediaPlayerController* screen() const {
        return app_->window()->findChild<MediaPlayerController*>("playerScreen");
    }

    double playedPosition() const {
        const auto& player = screen()->session()->mediaPlayer();
        return player ? player->position() : 0.0;
    }

    double storedPosition() {
        return app_->database()->mediaFileWithFilename(movie_, false).position;
    }

    QTemporaryDir home_;
    QTemporaryDir config_;
    std::unique_ptr<AppDelegate> app_;
    std::string movie_;
};

TEST_F(FileManagerPlaybackTest, ChosenMovieStopsWithEscapeAndResumesThere) {
    chooseMovie();
    ASSERT_TRUE(test::processEventsUntil([&] {
        return screen() && screen()->session() && screen()->session()->isFileLoaded() &&
               playedPosition() > 0.1;
    }));
    QTest::keyClick(screen(), Qt::Key_Escape);
    ASSERT_TRUE(test::processEventsUntil([&] { return !screen(); }));
    const double stopped = storedPosition();
    EXPECT_GT(stopped, 0.1);
    EXPECT_LT(stopped, 1.0);
    const QModelIndex row = list()->model()->index(list()->model()->rowOfPath(movie_), 0);
    EXPECT_FALSE(row.data(FileItemModel::PositionRole).toString().isEmpty()) << "the row shows it";

    chooseMovie();
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return screen() && screen()->session() && screen()->session()->isFileLoaded(); }));
    EXPECT_GE(playedPosition(), stopped - 0.05) << "it starts where it stopped";
    QTest::keyClick(screen(), Qt::Key_Escape);
    ASSERT_TRUE(test::processEventsUntil([&] { return !screen(); }));
}

}  // namespace
}  // namespace lorvane

// The application lives in main, so that it ends before the program's static objects.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    lorvane::theme::apply(application);
    return RUN_ALL_TESTS();
}

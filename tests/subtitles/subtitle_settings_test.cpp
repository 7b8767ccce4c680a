// The "Subtitles" settings screen and its colour picker on the offscreen platform, with the
// preferences in a folder of this program's own.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include "platform/defaults.h"
#include "platform/navigation_controller.h"
#include "platform/theme.h"
#include "subtitles/screens/color_picker_cell.h"
#include "subtitles/screens/color_picker_controller.h"
#include "subtitles/screens/subtitle_color_cell.h"
#include "subtitles/screens/subtitle_font_size_cell.h"
#include "subtitles/screens/subtitles_settings_controller.h"
#include "subtitles/subtitle_label.h"
#include "subtitles/subtitle_settings.h"
#include "subtitles/subtitle_style.h"
#include "subtitles/subtitle_view.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

constexpr char kTextColour[] = "SubtitleTextColorPreference";
constexpr char kBorderColour[] = "SubtitleBorderColorPreference";
constexpr char kFontSize[] = "SubtitleFontSizePreference";

// Chosen before the first QSettings is made.
const fs::path kConfig = [] {
    const auto folder = fs::temp_directory_path() /
                        ("lorvane-subtitle-settings-test-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return folder;
}();

// What another process would read: the file, not this process's cache.
QSettings storedFile() {
    return QSettings(QString::fromStdString((kConfig / "lorvane/lorvane.ini").string()),
                     QSettings::IniFormat);
}

std::vector<int> checkedRows(const ColorPickerController& picker) {
    std::vector<int> rows;
    for (int row = 0; row < picker.list()->count(); ++row) {
        if (picker.list()->item(row)->data(ColorPickerCell::kCheckedRole).toBool()) {
            rows.push_back(row);
        }
    }
    return rows;
}

class SubtitleSettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "lorvane", "lorvane").clear();
        theme::apply(*qApp);
        Defaults::setColour(kTextColour, Qt::white);
        Defaults::setColour(kBorderColour, Qt::black);
        Defaults::setInteger(kFontSize, 24);
        Defaults::sync();
    }

    // The preferences' stack with the settings screen pushed over a root, as the "Subtitles"
    // row does it.
    void open() {
        root_ = new ViewController;
        root_->setTitle("Preferences");
        navigation_ = std::make_unique<NavigationController>(root_);
        navigation_->resize(480, 640);
        navigation_->show();
        settings_ = new SubtitlesSettingsController;
        navigation_->pushViewController(settings_);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(navigation_.get()));
    }

    ColorPickerController* picker() const {
        return qobject_cast<ColorPickerController*>(navigation_->topViewController());
    }

    ColorPickerController* openPicker(SubtitlesSettingsController::ColorRow row) {
        QTest::mouseClick(settings_->colorCell(row), Qt::LeftButton);
        EXPECT_NE(picker(), nullptr);
        return picker();
    }

    void saveShot(QWidget& widget, const std::string& name) {
        const fs::path folder = fs::path(test::mediaPath("")) / "screenshots";
        fs::create_directories(folder);
        EXPECT_TRUE(widget.grab().save(QString::fromStdString((folder / name).string())));
    }

    ViewController* root_ = nullptr;
    std::unique_ptr<NavigationController> navigation_;
    SubtitlesSettingsController* settings_ = nullptr;
};

TEST_F(SubtitleSettingsTest, ChoosingAColourStoresItMovesTheCheckMarkAndUpdatesThePreview) {
    open();
    EXPECT_EQ(settings_->title(), "Subtitles");
    EXPECT_EQ(settings_->previewLabel()->text(), SubtitlesSettingsController::kPreviewText);
    EXPECT_EQ(settings_->previewLabel()->textColor(), QColor(Qt::white));
    saveShot(*navigation_, "subtitle-settings.png");

    // The text colour by keyboard: four rows down from white is red.
    ColorPickerController* chooser = openPicker(SubtitlesSettingsController::TextColorRow);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->title(), "Select Color");
    EXPECT_EQ(chooser->selectedColor(), 0);
    EXPECT_EQ(checkedRows(*chooser), std::vector<int>{0});
    EXPECT_EQ(chooser->list()->currentRow(), 0);
    saveShot(*navigation_, "subtitle-color-picker.png");
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(chooser->list(), Qt::Key_Down);
    }
    QPointer<ColorPickerController> chosen = chooser;
    QTest::keyClick(chooser->list(), Qt::Key_Return);
    // The picker is on its way out (deleted once the events are done) with the mark moved.
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->selectedColor(), 4);
    EXPECT_EQ(checkedRows(*chosen), std::vector<int>{4});
    EXPECT_EQ(navigation_->topViewController(), settings_);
    EXPECT_EQ(storedFile().value(kTextColour).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(settings_->previewLabel()->textColor(), QColor(255, 0, 0));
    EXPECT_EQ(settings_->colorCell(SubtitlesSettingsController::TextColorRow)->color(),
              QColor(255, 0, 0));
    EXPECT_EQ(
        settings_->colorCell(SubtitlesSettingsController::TextColorRow)->accessibleDescription(),
        "Red");

    // The border colour by mouse: navy. The text colour stays.
    chooser = openPicker(SubtitlesSettingsController::BorderColorRow);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->selectedColor(), 3);
    QListWidget* list = chooser->list();
    list->scrollToItem(list->item(13));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(13)).center());
    EXPECT_EQ(navigation_->topViewController(), settings_);
    EXPECT_EQ(storedFile().value(kBorderColour).value<QColor>(), QColor(0, 0, 128));
    EXPECT_EQ(storedFile().value(kTextColour).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(settings_->previewLabel()->borderColor(), QColor(0, 0, 128));
    EXPECT_EQ(settings_->previewLabel()->textColor(), QColor(255, 0, 0));

    // Opened again, the picker checks what is stored and starts there.
    chooser = openPicker(SubtitlesSettingsController::TextColorRow);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(checkedRows(*chooser), std::vector<int>{4});
    EXPECT_EQ(chooser->list()->currentRow(), 4);
    // Escape goes back without choosing.
    QTest::keyClick(chooser->list(), Qt::Key_Escape);
    EXPECT_EQ(navigation_->topViewController(), settings_);
    EXPECT_EQ(storedFile().value(kTextColour).value<QColor>(), QColor(255, 0, 0));
    saveShot(*navigation_, "subtitle-settings-changed.png");
}

TEST_F(SubtitleSettingsTest, TheCheckMarkFollowsTheStoredColourOnly) {
    struct Case {
        QColor stored;
        int checked;  // -1: none
    };
    const std::vector<Case> cases = {
        {QColor(1, 2, 3), -1},     {QColor(255, 255, 254), -1},
        {QColor(128, 128, 0), 7},  {QColor(255, 0, 0, 128), 4},  // the alpha plays no part
        {QColor(128, 0, 128), 15},                               // the last row, scrolled to
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.name(QColor::HexArgb).toStdString());
        Defaults::setColour(kBorderColour, c.stored);
        open();
        ColorPickerController* chooser = openPicker(SubtitlesSettingsController::BorderColorRow);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->selectedColor(), c.checked);
        EXPECT_EQ(checkedRows(*chooser),
                  c.checked < 0 ? std::vector<int>{} : std::vector<int>{c.checked});
        QListWidget* list = chooser->list();
        if (c.checked < 0) {
            EXPECT_EQ(list->verticalScrollBar()->value(), 0);
        } else {
            EXPECT_TRUE(
                list->viewport()->rect().contains(list->visualItemRect(list->item(c.checked))));
        }
        if (c.stored == QColor(1, 2, 3)) {
            saveShot(*navigation_, "subtitle-color-picker-unchecked.png");
        }
    }
}

TEST_F(SubtitleSettingsTest, TheStepperStopsAt12And32AndThePreviewFollows) {
    Defaults::setInteger(kFontSize, 30);
    open();
    SubtitleFontSizeCell* cell = settings_->fontSizeCell();
    EXPECT_EQ(cell->value(), 30);
    EXPECT_EQ(settings_->previewLabel()->textFont().pointSize(), 30);
    // By keyboard, past the top.
    QTest::keyClick(settings_->colorCell(SubtitlesSettingsController::TextColorRow), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), cell->increaseButton());
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    }
    EXPECT_EQ(cell->value(), 32);
    EXPECT_EQ(storedFile().value(kFontSize).toInt(), 32);
    EXPECT_EQ(settings_->previewLabel()->textFont().pointSize(), 32);
    EXPECT_FALSE(cell->increaseButton()->isEnabled());
    EXPECT_TRUE(cell->decreaseButton()->hasFocus());
    saveShot(*navigation_, "subtitle-settings-32.png");
    {
        // At 32 points the capitals are wider than the preview: they wrap instead of being cut.
        SubtitleLabel* preview = settings_->previewLabel();
        QImage image(preview->size(), QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QPainter painter(&image);
        preview->draw(painter, image.rect());
        painter.end();
        int top = image.height();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) != QColor(Qt::darkGreen)) {
                    top = std::min(top, y);
                    EXPECT_TRUE(x > 0 && x < image.width() - 1) << x << "," << y;
                }
            }
        }
        const QFontMetrics metrics(preview->textFont());
        EXPECT_LT(top, image.height() - 3 * metrics.lineSpacing());  // more than three lines
    }
    // By mouse, past the bottom.
    for (int i = 0; i < 25 && cell->decreaseButton()->isEnabled(); ++i) {
        QTest::mouseClick(cell->decreaseButton(), Qt::LeftButton);
    }
    EXPECT_EQ(cell->value(), 12);
    EXPECT_EQ(storedFile().value(kFontSize).toInt(), 12);
    EXPECT_EQ(settings_->previewLabel()->textFont().pointSize(), 12);
    EXPECT_FALSE(cell->decreaseButton()->isEnabled());
    EXPECT_TRUE(cell->increaseButton()->isEnabled());
    QTest::keyClick(cell->increaseButton(), Qt::Key_Left);  // already at the bottom
    EXPECT_EQ(cell->value(), 12);
    QTest::keyClick(cell->increaseButton(), Qt::Key_Plus);
    EXPECT_EQ(cell->value(), 13);
    EXPECT_EQ(storedFile().value(kFontSize).toInt(), 13);
    // A stored size outside the range shows as its nearest end.
    SubtitleFontSizeCell outside("Font Size");
    outside.setValue(40);
    EXPECT_EQ(outside.value(), 32);
}

TEST_F(SubtitleSettingsTest, KeyboardReachesEveryControlAndEachHasAName) {
    open();
    // Up and Down walk the rows; Enter opens a colour.
    QWidget* textRow = settings_->colorCell(SubtitlesSettingsController::TextColorRow);
    QWidget* borderRow = settings_->colorCell(SubtitlesSettingsController::BorderColorRow);
    EXPECT_EQ(QApplication::focusWidget(), textRow);
    QTest::keyClick(textRow, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), borderRow);
    QTest::keyClick(borderRow, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), settings_->fontSizeCell()->increaseButton());
    // Down from the stepper: the switch for ASS styles, off until Space turns it on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), settings_->overrideAssStylesRow());
    EXPECT_FALSE(Defaults::boolean("SubtitleOverrideASSStylesPreference", false));
    QTest::keyClick(settings_->overrideAssStylesRow(), Qt::Key_Space);
    EXPECT_TRUE(Defaults::boolean("SubtitleOverrideASSStylesPreference", false));
    EXPECT_TRUE(SubtitleStyle::current().overrideAssStyles) << "for the next track drawn";
    QTest::keyClick(settings_->overrideAssStylesRow(), Qt::Key_Space);
    EXPECT_FALSE(SubtitleStyle::current().overrideAssStyles);
    QTest::keyClick(settings_->overrideAssStylesRow(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), settings_->fontSizeCell()->increaseButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), borderRow);
    QTest::keyClick(borderRow, Qt::Key_Enter);
    ColorPickerController* chooser = picker();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->list()->hasFocus());
    QTest::keyClick(chooser->list(), Qt::Key_Escape);
    EXPECT_EQ(navigation_->topViewController(), settings_);
    // Back on the row that opened the picker.
    EXPECT_EQ(QApplication::focusWidget(), borderRow);

    ColorPickerController other(Qt::red, nullptr);
    for (QWidget* screen : {static_cast<QWidget*>(settings_), static_cast<QWidget*>(&other)}) {
        for (QWidget* control : screen->findChildren<QWidget*>()) {
            if (control->focusPolicy() != Qt::NoFocus && !qobject_cast<QScrollBar*>(control)) {
                EXPECT_FALSE(control->accessibleName().isEmpty())
                    << control->metaObject()->className() << " "
                    << control->objectName().toStdString();
            }
        }
    }
    // Each colour row has a name to be read out and found by typing.
    for (int row = 0; row < other.list()->count(); ++row) {
        EXPECT_FALSE(other.list()->item(row)->text().isEmpty());
    }

    // Escape on the settings goes back to the preferences.
    settings_->colorCell(SubtitlesSettingsController::TextColorRow)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(navigation_->topViewController(), root_);
}

// The video's subtitle view takes the settings when it is made and again whenever it is shown,
// which the player does for each file it opens.
TEST_F(SubtitleSettingsTest, TheSubtitleViewTakesTheSettingsOfTheNextFile) {
    Defaults::setColour(kTextColour, QColor(255, 255, 0));
    Defaults::setInteger(kFontSize, 20);
    QWidget video;
    auto* view = new SubtitleView(&video);
    EXPECT_EQ(view->subtitleLabel()->textColor(), QColor(255, 255, 0));
    EXPECT_EQ(view->subtitleLabel()->textFont().pointSize(), 20);
    video.show();

    // Changed while a file plays: not applied to it.
    Defaults::setColour(kTextColour, QColor(0, 255, 255));
    Defaults::setColour(kBorderColour, QColor(128, 0, 0));
    Defaults::setInteger(kFontSize, 31);
    view->displaySubtitle("Still the old look");
    EXPECT_EQ(view->subtitleLabel()->textColor(), QColor(255, 255, 0));

    // The next file: the player hides the video and shows it again.
    video.hide();
    video.show();
    EXPECT_EQ(view->subtitleLabel()->textColor(), QColor(0, 255, 255));
    EXPECT_EQ(view->subtitleLabel()->borderColor(), QColor(128, 0, 0));
    EXPECT_EQ(view->subtitleLabel()->textFont().pointSize(), 31);
}

}  // namespace
}  // namespace lorvane

/*
 * Saves a picture of the video as a PNG in the user's pictures folder and tells the outcome in a
 * label over the player. The picture comes from the environment's frame callback or from the video
 * view as it is drawn, and its file is named after the title and the playback position. Success
 * and failure both end in the same label, which is made on first use, reused afterwards and hidden
 * by a one-shot timer.
 */
#include "player/screens/media_player_controller.h"

#include <cmath>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

#include "platform/theme.h"
#include "player/display_title.h"
#include "player/screens/screen_text.h"

namespace lorvane {

namespace {

constexpr int kConfirmationMilliseconds = 2500;

// "Title 00-01-05.png" in `folder`, with " (2)" and on when that name is taken: a second shot of
// the same moment never replaces the first.
QString freeName(const QDir& folder, QString title, double seconds) {
    // A slash in the title would otherwise be taken for a folder in the path.
    title.replace(QLatin1Char('/'), QLatin1Char('-'));
    // Whole seconds, rounded down and not below zero: 3725.9 becomes 3725 and reads 01-02-05.
    const int whole = std::max(0, static_cast<int>(std::floor(seconds)));
    const QString moment = QStringLiteral("%1-%2-%3")
                               .arg(whole / 3600, 2, 10, QLatin1Char('0'))
                               .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(whole % 60, 2, 10, QLatin1Char('0'));
    const QString base = (title.isEmpty() ? QStringLiteral("Lorvane") : title) + " " + moment;
    QString name = base + ".png";
    // Counts up to the first free name: when the plain name and the one with (2) exist, the result
    // ends in (3).
    for (int number = 2; folder.exists(name); ++number) {
        name = QStringLiteral("%1 (%2).png").arg(base).arg(number);
    }
    return folder.filePath(name);
}

}  // namespace

void MediaPlayerController::saveScreenshot(bool videoFrame) {
    const auto file = session_ ? session_->currentItem() : nullptr;
    if (!file || !isVideo() || !session_->isFileLoaded() || !videoView_) {
        return;
    }
    // As shown: the picture with its subtitles at the window's size, without the controls.
    const QImage picture = videoFrame
                               ? (environment_.videoFrame ? environment_.videoFrame() : QImage())
                               : videoView_->grab().toImage();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty()) {
        folder = QDir::homePath();
    }
    // The result is not checked here; a folder that could not be made shows up as a failed save
    // below.
    QDir().mkpath(folder);
    // The position is a fraction, so the file's duration turns it into seconds.
    const double seconds = session_->mediaPlayer()->position() * file->duration;
    const QString path = freeName(QDir(folder), displayTitle(*file), seconds);
    // A null picture, as when the environment has no frame callback, skips the writing and counts
    // as a failure.
    const bool saved = !picture.isNull() && picture.save(path, "PNG");

    if (!confirmation_) {
        confirmation_ = new QLabel(this);
        confirmation_->setObjectName("screenshotConfirmation");
        confirmation_->setAutoFillBackground(true);
        confirmation_->setMargin(12);
        QPalette colours = confirmation_->palette();
        colours.setColor(QPalette::Window, theme::kSurface);
        confirmation_->setPalette(colours);
        // Set up once together with the label; connecting on every shot would pile up connections.
        confirmationTimer_.setSingleShot(true);
        connect(&confirmationTimer_, &QTimer::timeout, confirmation_, &QWidget::hide);
    }
    confirmation_->setText(
        saved ? screenText("Saved %1 in %2")
                    .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(folder))
              : screenText("Could not save the screenshot in %1")
                    .arg(QDir::toNativeSeparators(folder)));
    confirmation_->setAccessibleName(confirmation_->text());
    // Sized to the new text first, because the position depends on it: a 200 by 40 label in an 800
    // by 600 player goes to 300, 440.
    confirmation_->adjustSize();
    // Low in the middle, above the bottom bar's place, over everything else.
    confirmation_->move((width() - confirmation_->width()) / 2,
                        height() - confirmation_->height() - 120);
    confirmation_->show();
    confirmation_->raise();
    // Starting a running timer begins it anew, so a second shot's message gets its full time.
    confirmationTimer_.start(kConfirmationMilliseconds);
}

}  // namespace lorvane

/*
 * A settings row built on a flat push button, so clicks, hover and focus come from Qt and the
 * owner only has to connect to clicked(). After construction setColor() is the one place that
 * changes the colour: it keeps the value for color(), restyles the swatch and updates the spoken
 * description together. Until it is called, the row has a title but no colour to show.
 */
#include "subtitles/screens/subtitle_color_cell.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "platform/theme.h"
#include "subtitles/subtitle_settings.h"

namespace lorvane {

namespace {

// The application's string table, with the English text as key.
QString localized(const char* english) {
    return QCoreApplication::translate("Lorvane", english);
}

constexpr int kRowHeight = 48;

}  // namespace

SubtitleColorCell::SubtitleColorCell(const QString& title, QWidget* parent)
    : QPushButton(parent), titleLabel_(new QLabel(title, this)), colorView_(new QFrame(this)) {
    setMinimumHeight(kRowHeight);
    setAccessibleName(title);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral(R"(
QPushButton { background: %1; border: none; border-radius: 0; text-align: left; }
QPushButton:hover, QPushButton:pressed { background: %2; }
QPushButton:focus { border: 1px solid %3; }
)")
            .arg(theme::kSurface.name(), theme::kSurfaceRaised.name(), theme::kAccent.name()));
    colorView_->setObjectName(QStringLiteral("colorView"));
    colorView_->setFixedWidth(34);
    auto* chevron = theme::disclosureChevron(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(10);
    layout->addWidget(titleLabel_, 1);
    layout->addWidget(colorView_);
    layout->addWidget(chevron);
}

void SubtitleColorCell::setColor(const QColor& colour) {
    colour_ = colour;
    // The swatch's own style sheet, so the row's hover and focus looks never cover it.
    colorView_->setStyleSheet(
        QStringLiteral("QFrame { background: %1; border: 1px solid black; }").arg(colour.name()));
    const int row = subtitleColourRow(colour);
    // A screen reader cannot convey the swatch, so the row is described by the colour's name; one
    // outside the table (a negative row) is described by its hex form, such as #ff0000.
    setAccessibleDescription(row >= 0 ? localized(subtitleColours()[row].name) : colour.name());
}

void SubtitleColorCell::keyPressEvent(QKeyEvent* event) {
    // Outside a dialog a push button does not take Enter as a press by default, so both Enter keys
    // click here; Space is left to Qt.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

}  // namespace lorvane

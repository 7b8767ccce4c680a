/*
 * A row that holds one font size and lets the user move it by one point at a time. Button clicks
 * and filtered key presses meet in step(), while the owner's setValue() goes straight to
 * display(). display() alone writes the value, clamps it and brings the number, the description
 * and the two buttons into line with it. Only step() emits fontSizeChanged, so loading a stored
 * size is not reported back as a user's change.
 */
#include "subtitles/screens/subtitle_font_size_cell.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "platform/theme.h"
#include "subtitles/subtitle_settings.h"

namespace lorvane {

namespace {

// The application's string table, with the English text as key.
QString localized(const char* english) {
    return QCoreApplication::translate("Lorvane", english);
}

constexpr int kRowHeight = 48;

QToolButton* stepperButton(const QString& symbol, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(symbol);
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFixedSize(44, 30);
    // Holding the mouse button down repeats clicked(), so each repeat moves the size one more
    // point.
    button->setAutoRepeat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

SubtitleFontSizeCell::SubtitleFontSizeCell(const QString& title, QWidget* parent)
    : QWidget(parent),
      titleLabel_(new QLabel(title, this)),
      valueLabel_(new QLabel(this)),
      decrease_(stepperButton(QStringLiteral("\u2212"), localized("Decrease Font Size"), this)),
      increase_(stepperButton(QStringLiteral("+"), localized("Increase Font Size"), this)) {
    setMinimumHeight(kRowHeight);
    setAutoFillBackground(true);
    QPalette row = palette();
    row.setColor(QPalette::Window, theme::kSurface);
    setPalette(row);
    setAccessibleName(title);
    valueLabel_->setObjectName(QStringLiteral("valueLabel"));
    valueLabel_->setMinimumWidth(30);
    valueLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    decrease_->setObjectName(QStringLiteral("decreaseFontSizeButton"));
    increase_->setObjectName(QStringLiteral("increaseFontSizeButton"));
    // The two halves of one stepper, as a segmented control.
    const QString segment =
        QStringLiteral(R"(
QToolButton { background: %1; border: 1px solid %2; border-radius: 0; font-size: 16px; }
QToolButton:hover { background: %3; }
QToolButton:focus { border: 1px solid %4; }
QToolButton:disabled { color: %5; }
)")
            .arg(theme::kSurfaceRaised.name(), theme::kSurfaceRaised.lighter(140).name(),
                 theme::kSurfaceRaised.lighter(120).name(), theme::kAccent.name(),
                 theme::kSecondaryText.darker(130).name());
    decrease_->setStyleSheet(segment);
    increase_->setStyleSheet(segment);
    connect(decrease_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(increase_, &QToolButton::clicked, this, [this] { step(+1); });
    // The buttons take the keyboard focus, not the row itself, so key presses have to be caught on
    // their way to them.
    decrease_->installEventFilter(this);
    increase_->installEventFilter(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 14, 9);
    layout->setSpacing(10);
    layout->addWidget(titleLabel_, 1);
    layout->addWidget(valueLabel_);
    auto* stepper = new QHBoxLayout;
    stepper->setSpacing(0);
    stepper->addWidget(decrease_);
    stepper->addWidget(increase_);
    layout->addLayout(stepper);
    // value_ starts at 0, which is outside the range. Showing the minimum here gives the row a
    // valid size, with the minus button off, before the owner calls setValue().
    display(SubtitleSettings::kMinimumFontSize);
}

void SubtitleFontSizeCell::setValue(int points) {
    display(points);
}

void SubtitleFontSizeCell::focusStepper() {
    (increase_->isEnabled() ? increase_ : decrease_)->setFocus();
}

// display() may clamp the new size, so the signal depends on whether the value really moved: 20
// with +1 gives 21 and is reported, while 32 with +1 stays 32 and is not.
void SubtitleFontSizeCell::step(int by) {
    const int before = value_;
    display(value_ + by);
    if (value_ != before) {
        emit fontSizeChanged(value_);
    }
}

// Any size is accepted and clamped: 8 becomes 12 and 40 becomes 32. Everything the row shows is
// derived from value_ after that, so it cannot disagree with value().
void SubtitleFontSizeCell::display(int points) {
    value_ =
        std::clamp(points, SubtitleSettings::kMinimumFontSize, SubtitleSettings::kMaximumFontSize);
    valueLabel_->setText(QString::number(value_));
    setAccessibleDescription(localized("%1 points").arg(value_));
    // At a limit its button goes off; the keyboard focus moves to the other one.
    const bool atMinimum = value_ == SubtitleSettings::kMinimumFontSize;
    const bool atMaximum = value_ == SubtitleSettings::kMaximumFontSize;
    // The focus has to move before the buttons are switched off below, because Qt passes the focus
    // of a widget being disabled to the next one in the tab order, which could be another row.
    if (atMinimum && decrease_->hasFocus()) {
        increase_->setFocus();
    }
    if (atMaximum && increase_->hasFocus()) {
        decrease_->setFocus();
    }
    decrease_->setEnabled(!atMinimum);
    increase_->setEnabled(!atMaximum);
}

// Left and Minus step down and Right and Plus step up whichever of the two buttons has the focus;
// Enter clicks the focused one. Returning true keeps the key from the button, which would
// otherwise use the arrows to move the focus.
bool SubtitleFontSizeCell::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Left:
            case Qt::Key_Minus:
                step(-1);
                return true;
            case Qt::Key_Right:
            case Qt::Key_Plus:
                step(+1);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                static_cast<QToolButton*>(watched)->click();
                return true;
            default:
                break;
        }
    }
    // Other keys go on to the button, among them Space, which presses it.
    return QWidget::eventFilter(watched, event);
}

}  // namespace lorvane

/*
 * Builds the subtitle settings screen and keeps three things in step: the rows, the stored
 * settings and the preview. The constructor reads the stored settings once and fills the rows and
 * the preview from them; after that each change is stored as it happens, and colours and size are
 * also passed to the preview. A colour takes a detour: openColorPicker() notes the row and pushes
 * the picker, which reports back through the delegate method. An event filter on the rows handles
 * Up and Down.
 */
#include "subtitles/screens/subtitles_settings_controller.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/navigation_controller.h"
#include "platform/theme.h"
#include "subtitles/screens/subtitle_color_cell.h"
#include "subtitles/screens/subtitle_font_size_cell.h"
#include "subtitles/subtitle_label.h"
#include "subtitles/subtitle_settings.h"

namespace lorvane {

namespace {

// The application's string table, with the English text as key.
QString localized(const char* english) {
    return QCoreApplication::translate("Lorvane", english);
}

}  // namespace

const QString SubtitlesSettingsController::kPreviewText =
    QStringLiteral("abcdefghijklmopqrstvwxyz\nABCDEFGHIJKLMNOPQRSTUVWXYZ\n0123456789");

SubtitlesSettingsController::SubtitlesSettingsController(QWidget* parent)
    : ViewController(parent),
      textColorCell_(new SubtitleColorCell(localized("Text Color"), this)),
      borderColorCell_(new SubtitleColorCell(localized("Border Color"), this)),
      fontSizeCell_(new SubtitleFontSizeCell(localized("Font Size"), this)),
      overrideAssStyles_(new QCheckBox(localized("Override ASS Styles"), this)),
      subtitlePreviewLabel_(new SubtitleLabel(this)) {
    setObjectName(QStringLiteral("subtitlesSettingsController"));
    setTitle(localized("Subtitles"));
    const SubtitleSettings settings = SubtitleSettings::stored();

    textColorCell_->setObjectName(QStringLiteral("textColorRow"));
    textColorCell_->setColor(settings.textColour);
    connect(textColorCell_, &QPushButton::clicked, this, [this] { openColorPicker(TextColorRow); });
    borderColorCell_->setObjectName(QStringLiteral("borderColorRow"));
    borderColorCell_->setColor(settings.borderColour);
    connect(borderColorCell_, &QPushButton::clicked, this,
            [this] { openColorPicker(BorderColorRow); });
    fontSizeCell_->setObjectName(QStringLiteral("fontSizeRow"));
    // Setting the size emits nothing, so filling the row does not store the size again.
    fontSizeCell_->setValue(settings.fontSize);
    connect(fontSizeCell_, &SubtitleFontSizeCell::fontSizeChanged, this,
            &SubtitlesSettingsController::setFontSize);

    // Off, a styled script keeps its own fonts and colours; on, its dialogue takes these.
    overrideAssStyles_->setObjectName(QStringLiteral("overrideAssStylesRow"));
    overrideAssStyles_->setAccessibleName(localized("Override ASS Styles"));
    // Checked before toggled is connected; the other way round, loading a stored "on" would write
    // it straight back.
    overrideAssStyles_->setChecked(settings.overrideAssStyles);
    connect(overrideAssStyles_, &QCheckBox::toggled, this,
            [](bool on) { SubtitleSettings::storeOverrideAssStyles(on); });

    subtitlePreviewLabel_->setObjectName(QStringLiteral("subtitlePreviewLabel"));
    subtitlePreviewLabel_->setAccessibleName(localized("Preview"));
    subtitlePreviewLabel_->setText(kPreviewText);
    applySubtitleSettings(*subtitlePreviewLabel_, settings);

    // Up and Down walk the rows (the stepper's two buttons count as one row).
    for (QWidget* control :
         {static_cast<QWidget*>(textColorCell_), static_cast<QWidget*>(borderColorCell_),
          static_cast<QWidget*>(fontSizeCell_->decreaseButton()),
          static_cast<QWidget*>(fontSizeCell_->increaseButton()),
          static_cast<QWidget*>(overrideAssStyles_)}) {
        // Qt calls the filter installed last first, so on the stepper's buttons this one runs
        // before the size row's own. It uses only Up and Down and lets Left, Right and Enter
        // through to that filter.
        control->installEventFilter(this);
    }
    auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape counts only while the focus is on this screen or a widget inside it. The default
    // context would answer for the whole window.
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, [this] {
        if (NavigationController* navigation = navigationController()) {
            navigation->popViewController();
        }
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(1);
    layout->addWidget(textColorCell_);
    layout->addWidget(borderColorCell_);
    layout->addWidget(fontSizeCell_);
    layout->addWidget(overrideAssStyles_);
    layout->addSpacing(8);
    // The preview takes the rest of the screen, its text on the bottom edge as over a video.
    layout->addWidget(subtitlePreviewLabel_, 1);
}

void SubtitlesSettingsController::viewWillAppear() {
    // Back from the picker, the keyboard is on the row that opened it.
    if (!isAncestorOf(focusWidget())) {
        // On a first showing no row has been given the focus yet and colorPickerTag_ still has its
        // initial TextColorRow, so the top row gets it.
        colorCell(colorPickerTag_)->setFocus();
    }
}

SubtitleColorCell* SubtitlesSettingsController::colorCell(ColorRow row) const {
    return row == BorderColorRow ? borderColorCell_ : textColorCell_;
}

// Does nothing while the screen is not in a navigation controller, as there is nowhere to push the
// picker.
void SubtitlesSettingsController::openColorPicker(ColorRow row) {
    NavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    // The picker reports only a colour, not which setting it is for. The row is therefore noted
    // before the push, and it must stay unchanged until the answer arrives.
    colorPickerTag_ = row;
    navigation->pushViewController(new ColorPickerController(colorCell(row)->color(), this));
}

// Uses the noted row to decide which setting is stored and which part of the preview changes. The
// row's swatch must be updated too, since its colour is what the next picker is opened with.
void SubtitlesSettingsController::colorPickerControllerDidSelectColor(ColorPickerController& picker,
                                                                      const QColor& colour) {
    if (colorPickerTag_ == BorderColorRow) {
        SubtitleSettings::storeBorderColour(colour);
        subtitlePreviewLabel_->setBorderColor(colour);
    } else {
        SubtitleSettings::storeTextColour(colour);
        subtitlePreviewLabel_->setTextColor(colour);
    }
    colorCell(colorPickerTag_)->setColor(colour);
    // A second report of the same choice (a double click) must not pop this screen too.
    NavigationController* navigation = navigationController();
    // The first report finds the picker on top and pops it. A second one finds another screen
    // there, so it only stores the same colour again.
    if (navigation && navigation->topViewController() == &picker) {
        navigation->popViewController();
    }
}

// Reached only through fontSizeChanged, so `points` is already within the range and differs from
// the size before.
void SubtitlesSettingsController::setFontSize(int points) {
    SubtitleSettings::storeFontSize(points);
    subtitlePreviewLabel_->setTextFont(subtitleFont(points));
}

// Down goes from text colour to border colour, to the stepper, to the check box, and Up goes back
// the same way. There is no wrapping: Up on the first row and Down on the last leave the focus
// where it is.
bool SubtitlesSettingsController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const bool down = key == Qt::Key_Down;
            const bool inStepper = watched == fontSizeCell_->decreaseButton() ||
                                   watched == fontSizeCell_->increaseButton();
            if (watched == textColorCell_) {
                (down ? static_cast<QWidget*>(borderColorCell_) : textColorCell_)->setFocus();
            } else if (watched == borderColorCell_) {
                if (down) {
                    fontSizeCell_->focusStepper();
                } else {
                    textColorCell_->setFocus();
                }
            } else if (inStepper) {
                (down ? static_cast<QWidget*>(overrideAssStyles_) : borderColorCell_)->setFocus();
            } else if (watched == overrideAssStyles_ && !down) {
                // focusStepper() picks a button that is on. At 32 points plus is disabled and
                // could not take the focus, so minus gets it.
                fontSizeCell_->focusStepper();
            }
            // Both keys are used up even at the ends of the list, or Qt's own arrow handling in
            // the buttons would move the focus.
            return true;
        }
    }
    return ViewController::eventFilter(watched, event);
}

}  // namespace lorvane

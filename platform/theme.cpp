/*
 * Gives the application one dark look in three layers: the Fusion style, a palette and a style
 * sheet, the last two filled from the header's colour constants. Two local helpers build the
 * palette and the sheet as plain values, and a single call installs all three on the application
 * object. The row-end chevron is made separately: it starts from the palette and font the new
 * label already has and changes one colour and the size.
 */
#include "platform/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QStyleFactory>

namespace lorvane::theme {
namespace {

QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, kWindow);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Base, kSurface);
    palette.setColor(QPalette::AlternateBase, kSurfaceRaised);
    palette.setColor(QPalette::ToolTipBase, kSurfaceRaised);
    palette.setColor(QPalette::ToolTipText, kText);
    palette.setColor(QPalette::PlaceholderText, kSecondaryText);
    palette.setColor(QPalette::Text, kText);
    palette.setColor(QPalette::Button, kSurface);
    palette.setColor(QPalette::ButtonText, kText);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, kAccent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, kAccent);
    palette.setColor(QPalette::Light, kSurfaceRaised);
    palette.setColor(QPalette::Midlight, kSurfaceRaised);
    palette.setColor(QPalette::Mid, kSurface);
    palette.setColor(QPalette::Dark, kWindow);
    palette.setColor(QPalette::Shadow, Qt::black);
    // These come after the calls above because setColor without a group writes the active,
    // inactive and disabled groups alike and would overwrite them. darker(130) divides the
    // brightness by 1.3, so the secondary text's 166 drops to about 127.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, kSecondaryText.darker(130));
    }
    return palette;
}

QString styleSheet() {
    // The arguments fill the markers by position: %1 raised surface, %2 accent, %3 the raised
    // surface made 1.4 times brighter (62 becomes about 87) for borders and grooves, %4 text.
    // Slider handles overhang their groove through negative margins: 4 pixels of groove plus 5 on
    // each side give the 14 pixel handle. The accent fills sub-page on horizontal sliders but
    // add-page on vertical ones, where the low end is at the bottom.
    return QStringLiteral(R"(
QToolButton { border: none; border-radius: 4px; padding: 4px; }
QToolButton:hover { background: %1; }
QToolButton:focus, QPushButton:focus, QLineEdit:focus, QAbstractItemView:focus {
    outline: none; border: 1px solid %2; }
QPushButton { background: %1; border: 1px solid %3; border-radius: 4px; padding: 5px 14px; }
QPushButton:default { border-color: %2; }
QLineEdit { background: %1; border: 1px solid %3; border-radius: 4px; padding: 4px 6px; }
QScrollBar:vertical { width: 8px; background: transparent; }
QScrollBar::handle:vertical { background: %3; border-radius: 4px; min-height: 24px; }
QScrollBar:horizontal { height: 8px; background: transparent; }
QScrollBar::handle:horizontal { background: %3; border-radius: 4px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QSlider::groove:horizontal { height: 4px; background: %3; border-radius: 2px; }
QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }
QSlider::handle:horizontal { background: %4; width: 14px; margin: -5px 0; border-radius: 7px; }
QSlider::groove:vertical { width: 4px; background: %3; border-radius: 2px; }
QSlider::add-page:vertical { background: %2; border-radius: 2px; }
QSlider::handle:vertical { background: %4; height: 14px; margin: 0 -5px; border-radius: 7px; }
QSlider::handle:focus { background: %2; }
QSlider::handle:disabled { background: %3; }
)")
        .arg(kSurfaceRaised.name(), kAccent.name(), kSurfaceRaised.lighter(140).name(),
             kText.name());
}

}  // namespace

void apply(QApplication& application) {
    // The application takes ownership of the style object. Fusion paints from the palette, so the
    // dark colours reach controls the style sheet does not mention.
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setPalette(darkPalette());
    application.setStyleSheet(styleSheet());
}

QLabel* disclosureChevron(QWidget* parent) {
    auto* chevron = new QLabel(QStringLiteral("\u203A"), parent);
    QPalette dim = chevron->palette();
    // QLabel draws its text in the WindowText role, so this one role dims the chevron.
    dim.setColor(QPalette::WindowText, kSecondaryText);
    chevron->setPalette(dim);
    QFont font = chevron->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    chevron->setFont(font);
    return chevron;
}

}  // namespace lorvane::theme

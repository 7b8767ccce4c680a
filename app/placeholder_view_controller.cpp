/*
 * Builds a fixed page in its constructor, an icon above a heading and a line of text, with nothing
 * to update later. The labels are children of the page, so Qt destroys them with it.
 */
#include "app/placeholder_view_controller.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/images.h"
#include "platform/theme.h"

namespace lorvane {

PlaceholderViewController::PlaceholderViewController(const QString& title, QWidget* parent)
    : ViewController(parent) {
    setTitle(title);
    setObjectName(QStringLiteral("placeholderPage"));
    setAccessibleName(title);
    auto* icon = new QLabel(this);
    icon->setPixmap(
        images::pixmap(QStringLiteral("PlaceholderPage"), QSize(48, 48), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    heading->setAlignment(Qt::AlignCenter);
    QFont headingFont = heading->font();
    // Scaled from the label's own font, so the heading follows the application's font size: 10
    // points become 13.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    auto* line = new QLabel(
        QCoreApplication::translate("Lorvane", "This part of Lorvane is not available yet."), this);
    line->setObjectName(QStringLiteral("placeholderText"));
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    // A changed copy of the label's palette, so its other colours stay as they were.
    QPalette secondary = line->palette();
    secondary.setColor(QPalette::WindowText, theme::kSecondaryText);
    line->setPalette(secondary);

    auto* layout = new QVBoxLayout(this);
    // This stretch and the one at the end share the spare height equally, which keeps the group in
    // the vertical middle.
    layout->addStretch();
    layout->addWidget(icon);
    layout->addSpacing(8);
    layout->addWidget(heading);
    layout->addWidget(line);
    layout->addStretch();
}

}  // namespace lorvane

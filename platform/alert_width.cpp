#include "platform/alert_width.h"

#include <algorithm>

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

namespace lorvane {

namespace {

// A title bar's buttons (close, maximise, iconify) and its margins, as common themes draw them.
constexpr int kTitleBarRoom = 160;
constexpr int kMaximumWidth = 640;
// Wider than this, an alert's text wraps.
constexpr int kMaximumTextWidth = 720;

}  // namespace

int alertTitleWidth(const QMessageBox& box) {
    QString title = box.windowTitle();
    const QString application = QGuiApplication::applicationDisplayName();
    if (!application.isEmpty() && title != application) {
        title += QStringLiteral(" \u2014 ") + application;
    }
    QFont font = box.font();
    font.setBold(true);
    return std::min(QFontMetrics(font).horizontalAdvance(title) + kTitleBarRoom, kMaximumWidth);
}

void fitAlertToTitle(QMessageBox* box) {
    fitAlertToText(box);
}

void fitAlertToText(QMessageBox* box) {
    // The box takes the minimum width of its layout; its text labels are what can grow.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) {
        return;
    }
    const QMargins margins = box->contentsMargins();
    const int iconWidth = box->iconPixmap().isNull() ? 0 : box->iconPixmap().width() + 12;
    int needed = alertTitleWidth(*box) - margins.left() - margins.right() - iconWidth - 24;
    for (QLabel* text :
         {label, box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))}) {
        if (!text) {
            continue;
        }
        text->setWordWrap(true);
        QTextDocument document;
        document.setHtml(Qt::mightBeRichText(text->text()) ? text->text()
                                                           : text->text().toHtmlEscaped());
        QFont font = text->font();
        if (text == label && text->text().startsWith(QStringLiteral("<b>"))) {
            font.setBold(true);
        }
        const QFontMetrics metrics(font);
        for (const QString& line : document.toPlainText().split(QLatin1Char('\n'))) {
            needed = std::max(needed, metrics.horizontalAdvance(line) + 8);
        }
    }
    needed = std::min(needed, kMaximumTextWidth);
    for (QLabel* text : box->findChildren<QLabel*>()) {
        if (text->objectName() == QStringLiteral("qt_msgbox_label") ||
            text->objectName() == QStringLiteral("qt_msgbox_informativelabel")) {
            text->setMinimumWidth(std::max(text->minimumWidth(), needed));
        }
    }
}

void openFocused(QMessageBox* box) {
    box->setWindowModality(Qt::WindowModal);
    box->open();
    box->activateWindow();
    box->raise();
    if (QPushButton* button = box->defaultButton()) {
        button->setFocus();
    } else if (!box->buttons().isEmpty()) {
        box->buttons().front()->setFocus();
    }
}

}  // namespace lorvane

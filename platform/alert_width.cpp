#include "platform/alert_width.h"

#include <algorithm>

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>

namespace lorvane {

namespace {

// A title bar's buttons (close, maximise, iconify) and its margins, as common themes draw them.
constexpr int kTitleBarRoom = 160;
constexpr int kMaximumWidth = 640;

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
    // The box takes the minimum width of its layout; its text label is what can grow.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) {
        return;
    }
    const QMargins margins = box->contentsMargins();
    const int iconWidth = box->iconPixmap().isNull() ? 0 : box->iconPixmap().width() + 12;
    const int needed = alertTitleWidth(*box) - margins.left() - margins.right() - iconWidth - 24;
    label->setMinimumWidth(std::max(label->minimumWidth(), needed));
}

}  // namespace lorvane

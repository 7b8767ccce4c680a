#include "library/screens/password_text_field.h"

#include <QMouseEvent>

#include <QKeyEvent>
#include <QProxyStyle>
#include <QRegularExpressionValidator>

namespace lorvane {
namespace {

// Draws the fields as the application style does, without the text caret.
class NoCaretStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        return metric == PM_TextCursorWidth ? 0 : QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

PasswordTextField::PasswordTextField(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    setMaxLength(1);
    setAlignment(Qt::AlignCenter);
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]")), this));
    setContextMenuPolicy(Qt::NoContextMenu);
    setFixedSize(44, 44);
    setCursor(Qt::ArrowCursor);
    // No visible caret: the field shows a dot or nothing.
    auto* style = new NoCaretStyle;
    style->setParent(this);
    setStyle(style);
    QFont digits = font();
    digits.setPixelSize(20);
    setFont(digits);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, Qt::white);
    setPalette(colours);
}

void PasswordTextField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace && delegate_) {
        delegate_->deleteTappedInPasswordTextField(*this);
    }
    // A second digit replaces the one there: typing never stops at a full field.
    if (!event->text().isEmpty() && event->text().at(0).isDigit()) {
        clear();
    }
    QLineEdit::keyPressEvent(event);
}

void PasswordTextField::mousePressEvent(QMouseEvent* event) {
    // The mouse's back button is the screen's, not the field's.
    if (event->button() == Qt::BackButton) {
        event->ignore();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

}  // namespace lorvane

#include "subtitles/subtitle_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace lorvane {

SubtitleLabel::SubtitleLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SubtitleLabel::setText(const QString& text) {
    text_ = text;
    update();
}

void SubtitleLabel::setTextColor(const QColor& colour) {
    textColor_ = colour;
    update();
}

void SubtitleLabel::setBorderColor(const QColor& colour) {
    borderColor_ = colour;
    update();
}

void SubtitleLabel::setTextFont(const QFont& font) {
    font_ = font;
    update();
}

namespace {

// Breaks `line` into pieces no wider than `width`: at spaces, and a word that alone is wider
// between its characters. A line that fits stays whole.
QStringList wrapped(const QString& line, const QFontMetrics& metrics, int width) {
    if (width <= 0 || metrics.horizontalAdvance(line) <= width) {
        return {line};
    }
    QStringList pieces;
    QString current;
    const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; };
    for (const QString& word : line.split(' ')) {
        const QString joined = current.isEmpty() ? word : current + ' ' + word;
        if (fits(joined)) {
            current = joined;
            continue;
        }
        if (!current.isEmpty()) {
            pieces << current;
        }
        current.clear();
        for (const QChar c : word) {
            if (!current.isEmpty() && !fits(current + c)) {
                pieces << current;
                current.clear();
            }
            current += c;
        }
    }
    if (!current.isEmpty()) {
        pieces << current;
    }
    return pieces;
}

}  // namespace

void SubtitleLabel::draw(QPainter& painter, const QRect& bounds) const {
    QString text = text_;
    while (text.endsWith('\n')) {
        text.chop(1);  // the last line's break adds no line
    }
    if (text.isEmpty()) {
        return;
    }
    const QFontMetrics metrics(font_);
    // Lines too wide for the bounds wrap, as a label with unlimited lines does.
    QStringList lines;
    for (const QString& line : text.split('\n')) {
        lines << wrapped(line, metrics, bounds.width());
    }
    // The block of lines sits on the bottom edge and grows upwards.
    int baseline = bounds.bottom() - metrics.descent() - (lines.size() - 1) * metrics.lineSpacing();
    QPainterPath path;
    for (const QString& line : lines) {
        const int width = metrics.horizontalAdvance(line);
        path.addText(bounds.left() + (bounds.width() - width) / 2.0, baseline, font_, line);
        baseline += metrics.lineSpacing();
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen outline(borderColor_, font_.pointSizeF() / 6.0, Qt::SolidLine, Qt::RoundCap,
                 Qt::RoundJoin);
    painter.strokePath(path, outline);
    painter.fillPath(path, textColor_);
    painter.restore();
}

void SubtitleLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, rect());
}

}  // namespace lorvane

#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace lorvane {

// Subtitle text: centred lines growing upwards from the bottom, each glyph outlined in the
// border colour (a stroke of a sixth of the font size) under a fill in the text colour. A line
// wider than the label wraps.
class SubtitleLabel : public QWidget {
  public:
    explicit SubtitleLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setTextColor(const QColor& colour);
    void setBorderColor(const QColor& colour);
    void setTextFont(const QFont& font);
    QColor textColor() const { return textColor_; }
    QColor borderColor() const { return borderColor_; }
    QFont textFont() const { return font_; }

    // Draws the text into `bounds` with `painter`; what paintEvent does, usable on any device.
    void draw(QPainter& painter, const QRect& bounds) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QColor textColor_ = Qt::white;
    QColor borderColor_ = Qt::transparent;
    QFont font_;
};

}  // namespace lorvane

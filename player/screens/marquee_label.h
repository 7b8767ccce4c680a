#pragma once

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace lorvane {

// A one-line title that scrolls to the left when it is wider than the view: every second a
// linear one-second glide of 25 pixels. Two copies 20 pixels apart keep the scroll running on
// without a jump.
class MarqueeLabel : public QWidget {
  public:
    static constexpr int kStep = 25;
    static constexpr int kGap = 20;

    explicit MarqueeLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    // Starts scrolling when the text does not fit; otherwise puts it back at the start.
    void startAnimation();
    void stopAnimation();
    bool isScrolling() const { return timer_.isActive(); }
    qreal offset() const { return offset_; }
    // One tick of the scroll timer: glides to the next step.
    void step();

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int textWidth() const;
    // After a full period the second copy stands where the first began: swap them unseen.
    void wrap();

    QString text_;
    qreal offset_ = 0;
    QTimer timer_;
    QPointer<QVariantAnimation> glide_;
};

}  // namespace lorvane

#pragma once

#include <QTimer>
#include <QWidget>

namespace lorvane {

// A one-line title that scrolls to the left, 25 pixels a second, when it is wider than the view:
// two copies 20 pixels apart, so the scroll runs on without a jump.
class MarqueeLabel : public QWidget {
  public:
    explicit MarqueeLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    // Starts scrolling when the text does not fit; otherwise puts it back at the start.
    void startAnimation();
    void stopAnimation();
    bool isScrolling() const { return timer_.isActive(); }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    static constexpr int kGap = 20;
    int textWidth() const;

    QString text_;
    int offset_ = 0;
    QTimer timer_;
};

}  // namespace lorvane

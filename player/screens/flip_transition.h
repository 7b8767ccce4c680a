#pragma once

#include <functional>

#include <QPixmap>
#include <QWidget>

class QStackedWidget;

namespace lorvane {

// Swaps the page a stacked widget shows by turning it about its vertical axis like a card: the
// old page turns away until it is edge-on, then the new one turns in. While it runs, a picture
// of both pages covers the stack; the new page is already current underneath.
class FlipTransition : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)

  public:
    enum class Side { FromRight, FromLeft };
    static constexpr int kDurationMs = 1000;

    // Makes `to` the current page of `stack` through a flip; `done` runs once it shows alone
    // (at once when animations are off), and never when the stack is destroyed first.
    static void run(QStackedWidget* stack, QWidget* to, Side side, std::function<void()> done);

    qreal progress() const { return progress_; }
    void setProgress(qreal progress);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    FlipTransition(QStackedWidget* stack, QPixmap from, QPixmap to, Side side);

    QPixmap from_;
    QPixmap to_;
    Side side_;
    qreal progress_ = 0;
};

}  // namespace lorvane

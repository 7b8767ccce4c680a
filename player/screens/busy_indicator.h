#pragma once

#include <QTimer>
#include <QWidget>

namespace lorvane {

// The large spinner shown while a file opens.
class BusyIndicator : public QWidget {
  public:
    explicit BusyIndicator(QWidget* parent = nullptr);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return isVisibleTo(parentWidget()); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace lorvane

#pragma once

#include <functional>

#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QTextEdit;

namespace lorvane {

// The audio player's cover, drawn whole in the middle of its area, with the lyrics over it. A
// click (once the double-click time has passed) and a double click are handed on.
class CoverView : public QWidget {
  public:
    explicit CoverView(QWidget* parent = nullptr);

    void setImage(const QPixmap& image);
    const QPixmap& image() const { return image_; }
    QTextEdit* lyricsView() const { return lyrics_; }

    std::function<void()> onTap;
    std::function<void()> onDoubleTap;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // True when the event was a click of ours.
    bool click(QEvent* event);

    QPixmap image_;
    QTextEdit* lyrics_;
    QTimer tapTimer_;
};

}  // namespace lorvane

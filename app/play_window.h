#pragma once

#include <functional>
#include <memory>

#include <QWidget>

namespace lorvane {

class GLVideoRender;
class GLView;
class SubtitleView;

// The window of `lorvane play`: the video, and the keys of a player. Space plays or pauses,
// Left and Right move 10 seconds, N and P go to the next and previous item, F toggles fill and
// fit, Q or Escape quits.
class PlayWindow : public QWidget {
  public:
    struct Actions {
        std::function<void()> togglePause;
        std::function<void(double seconds)> skip;
        std::function<void()> toggleFill;
        std::function<void()> resized;
        std::function<void()> quit;
        std::function<void()> next;
        std::function<void()> previous;
    };

    PlayWindow(std::shared_ptr<GLVideoRender> render, Actions actions);

    // The subtitles laid over the video.
    SubtitleView* subtitleView() const { return subtitleView_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    GLView* view_;
    SubtitleView* subtitleView_;
    Actions actions_;
};

}  // namespace lorvane

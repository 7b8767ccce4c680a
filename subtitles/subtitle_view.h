#pragma once

#include <QWidget>

namespace lorvane {

class SubtitleLabel;

// Laid over the video: the subtitle label with standard margins, in the user's colours and size
// (read once, when the view is made).
class SubtitleView : public QWidget {
  public:
    explicit SubtitleView(QWidget* parent = nullptr);

    void displaySubtitle(const QString& text);
    void hideSubtitle();
    SubtitleLabel* subtitleLabel() const { return subtitleLabel_; }

  private:
    SubtitleLabel* subtitleLabel_;
};

}  // namespace lorvane

#pragma once

#include <QWidget>

namespace lorvane {

class SubtitleLabel;

// Laid over the video: the subtitle label with standard margins, in the user's colours and size.
// These are read when the view is made and each time it is shown again, which the player does
// for every opened file: changed settings apply from the next file, never to the one playing.
class SubtitleView : public QWidget {
  public:
    explicit SubtitleView(QWidget* parent = nullptr);

    void displaySubtitle(const QString& text);
    void hideSubtitle();
    SubtitleLabel* subtitleLabel() const { return subtitleLabel_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    SubtitleLabel* subtitleLabel_;
};

}  // namespace lorvane

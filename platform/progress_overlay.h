#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace lorvane {

class Spinner;

// A busy indicator over a screen: the screen dimmed, a panel with a turning spinner and a line
// of text ("Loading...", "Analysing"). It covers its parent and follows its size; while shown it
// takes the clicks meant for the screen below. With animations off the spinner stands still.
class ProgressOverlay : public QWidget {
    Q_OBJECT

  public:
    explicit ProgressOverlay(QWidget* parent);

    void setText(const QString& text);
    QString text() const;

    // Shows the overlay with `text` (the current text when empty) over the whole parent.
    void showWithText(const QString& text = {});
    void hideOverlay();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* label_;
    Spinner* spinner_;
};

}  // namespace lorvane

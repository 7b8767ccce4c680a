#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace lorvane {

// The font size row: its title, the size in points and a stepper (minus and plus) from 12 to 32
// in steps of one. Left and Right (or Minus and Plus) step too while the row has the focus.
class SubtitleFontSizeCell : public QWidget {
    Q_OBJECT

  public:
    SubtitleFontSizeCell(const QString& title, QWidget* parent = nullptr);

    // Shows `points` (kept within the range) without telling anyone.
    void setValue(int points);
    int value() const { return value_; }

    // Gives the keyboard focus to the stepper (its plus, or its minus at the top of the range).
    void focusStepper();

    QToolButton* decreaseButton() const { return decrease_; }
    QToolButton* increaseButton() const { return increase_; }

  signals:
    // The user stepped to `points`.
    void fontSizeChanged(int points);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void step(int by);
    void display(int points);

    QLabel* titleLabel_;
    QLabel* valueLabel_;
    QToolButton* decrease_;
    QToolButton* increase_;
    int value_ = 0;
};

}  // namespace lorvane

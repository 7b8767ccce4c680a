#pragma once

#include <QColor>
#include <QPushButton>

class QFrame;
class QLabel;

namespace lorvane {

// A settings row naming a subtitle colour: its title, a swatch of the colour and a chevron, as it
// leads to the colour picker. Enter, Return and Space choose it.
class SubtitleColorCell : public QPushButton {
    Q_OBJECT

  public:
    SubtitleColorCell(const QString& title, QWidget* parent = nullptr);

    void setColor(const QColor& colour);
    QColor color() const { return colour_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLabel* titleLabel_;
    QFrame* colorView_;
    QColor colour_;
};

}  // namespace lorvane

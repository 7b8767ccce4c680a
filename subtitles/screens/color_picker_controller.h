#pragma once

#include <QColor>

#include "platform/view_controller.h"

class QListWidget;

namespace lorvane {

class ColorPickerController;

class ColorPickerControllerDelegate {
  public:
    virtual ~ColorPickerControllerDelegate() = default;
    virtual void colorPickerControllerDidSelectColor(ColorPickerController& picker,
                                                     const QColor& colour) = 0;
};

// "Select Color": the sixteen subtitle colours as swatches, the one equal to `colour` checked
// (the first such row; none when `colour` is not among them). Choosing a row moves the check
// mark there and tells the delegate. Arrows move, Enter chooses, Escape goes back.
class ColorPickerController : public ViewController {
    Q_OBJECT

  public:
    ColorPickerController(const QColor& colour, ColorPickerControllerDelegate* delegate,
                          QWidget* parent = nullptr);

    // The checked row, or -1.
    int selectedColor() const { return selectedColor_; }
    QColor color() const { return colour_; }
    QListWidget* list() const { return list_; }

    void viewWillAppear() override;

  private:
    void choose(int row);

    const QColor colour_;
    ColorPickerControllerDelegate* const delegate_;
    QListWidget* list_;
    int selectedColor_;
};

}  // namespace lorvane

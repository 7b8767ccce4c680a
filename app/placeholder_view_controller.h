#pragma once

#include "platform/view_controller.h"

namespace lorvane {

// A page that holds the place of a screen still to come: its title, an icon and one calm line.
class PlaceholderViewController : public ViewController {
    Q_OBJECT

  public:
    explicit PlaceholderViewController(const QString& title, QWidget* parent = nullptr);
};

}  // namespace lorvane

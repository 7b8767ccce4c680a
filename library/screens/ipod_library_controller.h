#pragma once

#include "library/screens/device_library_environment.h"
#include "library/screens/media_item_list_controller.h"

namespace lorvane {

// "Music and Videos": the two ways into the device library, "Movies" and "Music".
class IPodLibraryController : public MediaItemListController {
    Q_OBJECT

  public:
    explicit IPodLibraryController(DeviceLibraryEnvironment environment, QWidget* parent = nullptr);

  protected:
    void itemChosen(int row) override;

  private:
    const DeviceLibraryEnvironment environment_;
};

}  // namespace lorvane

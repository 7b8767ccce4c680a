#pragma once

#include <vector>

#include "library/device_library.h"
#include "library/screens/device_library_environment.h"
#include "library/screens/media_item_list_controller.h"

namespace lorvane {

// "Movies": every video of the device library, one row each, in the library's order. A chosen
// movie plays with the others after it, once through, in order.
class MoviesController : public MediaItemListController {
    Q_OBJECT

  public:
    explicit MoviesController(DeviceLibraryEnvironment environment, QWidget* parent = nullptr);

  protected:
    void itemChosen(int row) override;

  private:
    void showMovies(const std::vector<DeviceLibrary::Item>& movies);

    const DeviceLibraryEnvironment environment_;
};

}  // namespace lorvane

#pragma once

#include <vector>

#include "library/device_library.h"
#include "library/screens/device_library_environment.h"
#include "library/screens/media_item_list_controller.h"

namespace lorvane {

// "Music": one folder row per album of the device library; a chosen album opens its songs.
class MusicController : public MediaItemListController {
    Q_OBJECT

  public:
    explicit MusicController(DeviceLibraryEnvironment environment, QWidget* parent = nullptr);

    const std::vector<DeviceLibrary::Album>& albums() const { return albums_; }

  protected:
    void itemChosen(int row) override;

  private:
    void showAlbums(std::vector<DeviceLibrary::Album> albums);

    const DeviceLibraryEnvironment environment_;
    std::vector<DeviceLibrary::Album> albums_;
};

}  // namespace lorvane

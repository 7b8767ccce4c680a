#pragma once

#include "library/device_library.h"
#include "library/screens/device_library_environment.h"
#include "library/screens/media_item_list_controller.h"

namespace lorvane {

// The songs of one album, in track order, titled after the album. A chosen song plays with the
// whole album, repeating and shuffling as the preferences say.
class AlbumController : public MediaItemListController {
    Q_OBJECT

  public:
    AlbumController(DeviceLibraryEnvironment environment, DeviceLibrary::Album collection,
                    QWidget* parent = nullptr);

    const DeviceLibrary::Album& collection() const { return collection_; }

  protected:
    void itemChosen(int row) override;

  private:
    const DeviceLibraryEnvironment environment_;
    const DeviceLibrary::Album collection_;
};

}  // namespace lorvane

#pragma once

#include <memory>
#include <string>

namespace lorvane {

class Database;
class DeviceLibraryIndex;
class PlayerPresenter;

// What the device library's screens share.
struct DeviceLibraryEnvironment {
    std::shared_ptr<Database> database;
    PlayerPresenter* player = nullptr;
    std::string musicFolder;
    std::string videosFolder;
    std::shared_ptr<DeviceLibraryIndex> index;
};

}  // namespace lorvane

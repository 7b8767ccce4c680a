#include "app/play_backends.h"

#include "app/command_outputs.h"
#include "app/play_clocks.h"
#include "app/play_options.h"
#include "app/preferences.h"
#include "backends/av_media_player.h"
#include "backends/backend_choice.h"
#include "backends/media_player.h"
#include "library/device_library_index.h"
#include "platform/defaults.h"

namespace lorvane {

PlayerSession::BackendFactory makePlayBackends(const PlayOptions& options,
                                               std::shared_ptr<CommandOutputs> outputs,
                                               bool writesWav, std::shared_ptr<PlayClocks> clocks,
                                               const std::string& libraryIndex) {
    const std::string backend = options.backend;
    return [=](const MediaFile& file) -> std::shared_ptr<MediaPlayerProtocol> {
        const bool system =
            backend == "system" ||
            (backend == "auto" && !writesWav &&
             chooseBackend(file, Defaults::boolean(kHardwareAccelerationPreference, true)).system);
        auto resolver = [libraryIndex](const std::string& key) {
            return resolveDeviceLibraryKey(key, libraryIndex);
        };
        if (system) {
            auto player = AVMediaPlayer::create(outputs);
            player->setSourceResolver(resolver);
            clocks->setSystemClock(player->pictureClock());
            return player;
        }
        clocks->setSystemClock(nullptr);
        auto player = MediaPlayer::create(outputs);
        player->setSourceResolver(resolver);
        player->setEngineObserver(
            [clocks](MediaController* controller) { clocks->setEngine(controller); });
        return std::static_pointer_cast<MediaPlayerProtocol>(player);
    };
}

}  // namespace lorvane

/*
 * Builds the function that gives a player session the back end for an item. What that function
 * needs is captured by value, so it does not depend on the options object afterwards. A fixed
 * choice calls the maker directly, while "auto" hands the same maker to a player that chooses
 * first; either way the maker connects the new player to the shared clocks.
 */
#include "app/play_backends.h"

#include "app/command_outputs.h"
#include "app/play_clocks.h"
#include "app/play_options.h"
#include "app/preferences.h"
#include "backends/av_media_player.h"
#include "backends/backend_choice.h"
#include "backends/chosen_media_player.h"
#include "backends/media_player.h"
#include "library/device_library_index.h"
#include "platform/defaults.h"

namespace lorvane {

PlayerSession::BackendFactory makePlayBackends(const PlayOptions& options,
                                               std::shared_ptr<CommandOutputs> outputs,
                                               bool writesWav, std::shared_ptr<PlayClocks> clocks,
                                               const std::string& libraryIndex) {
    // Left empty when the option is not given, so that the players keep their own setting.
    std::optional<Deinterlacing> deinterlacing;
    if (options.deinterlace) {
        deinterlacing = static_cast<Deinterlacing>(*options.deinterlace);
    }
    auto make = [outputs, clocks, libraryIndex, deinterlacing](bool system) {
        auto resolver = [libraryIndex](const std::string& key) {
            return resolveDeviceLibraryKey(key, libraryIndex);
        };
        if (system) {
            auto player = AVMediaPlayer::create(outputs);
            player->setSourceResolver(resolver);
            if (deinterlacing) {
                player->setDeinterlacing(*deinterlacing);
            }
            clocks->setSystemClock(player->pictureClock());
            return std::static_pointer_cast<MediaPlayerProtocol>(player);
        }
        // Drops the clock of an earlier system player. Until an engine is reported, the clocks
        // then read 0 instead of that player's last picture time.
        clocks->setSystemClock(nullptr);
        auto player = MediaPlayer::create(outputs);
        player->setSourceResolver(resolver);
        if (deinterlacing) {
            player->setDeinterlacing(*deinterlacing);
        }
        // A non-null engine takes precedence over the system clock in PlayClocks.
        player->setEngineObserver(
            [clocks](MediaController* controller) { clocks->setEngine(controller); });
        return std::static_pointer_cast<MediaPlayerProtocol>(player);
    };
    // Only the engine writes WAV files.
    const std::string backend = writesWav ? std::string("engine") : options.backend;
    LibraryKeyResolver resolver = [libraryIndex](const std::string& key) {
        return resolveDeviceLibraryKey(key, libraryIndex);
    };
    return [backend, make,
            resolver](const MediaFile& file) -> std::shared_ptr<MediaPlayerProtocol> {
        // Any fixed name other than "system" gives the engine, so WAV output does too, even with
        // --backend system.
        if (backend != "auto") {
            return make(backend == "system");
        }
        // The choice may read the file (over the network, up to its time limit): it runs in the
        // background while the main thread goes on, as in the player's window.
        const bool acceleration = Defaults::boolean(kHardwareAccelerationPreference, true);
        // The file, the preference and the resolver are copied into the choosing function, so it
        // needs nothing from this call once it runs in the background.
        return ChosenMediaPlayer::create(
            [file, acceleration, resolver] { return chooseBackend(file, acceleration, resolver); },
            make);
    };
}

}  // namespace lorvane

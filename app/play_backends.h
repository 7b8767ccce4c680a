#pragma once

#include <memory>
#include <string>

#include "player/player_session.h"

namespace lorvane {

class CommandOutputs;
class PlayClocks;
struct PlayOptions;

// The back end for each item of `lorvane play`: the one --backend names, or with "auto" the
// player screen's choice; only the engine writes WAV files. The back end made keeps `clocks`
// up to date.
PlayerSession::BackendFactory makePlayBackends(const PlayOptions& options,
                                               std::shared_ptr<CommandOutputs> outputs,
                                               bool writesWav, std::shared_ptr<PlayClocks> clocks,
                                               const std::string& libraryIndex);

}  // namespace lorvane

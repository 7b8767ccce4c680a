#include <iostream>

#include "app/preferences.h"
#include "app/probe_command.h"
#include "backends/backend_choice.h"
#include "library/media_analysis.h"
#include "platform/defaults.h"

namespace lorvane {

namespace {

// As the player screen chooses.
int probeBackend(const std::string& path, std::ostream& out) {
    MediaFile file;
    file.filename = path;
    analyzeMediaFile(path, file);
    const BackendChoice choice =
        chooseBackend(file, Defaults::boolean(kHardwareAccelerationPreference, true));
    out << (choice.system ? "system" : "engine") << ": " << choice.reason << std::endl;
    return 0;
}

}  // namespace

int probeCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    return probeCommand(arguments, out, probeBackend);
}

}  // namespace lorvane

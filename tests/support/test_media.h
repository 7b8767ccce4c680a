#pragma once

#include <filesystem>
#include <string>

namespace lorvane::test {

// A file made by fixtures/make-media.sh.
std::string mediaPath(const std::string& name);

// A fresh, empty folder under the build tree for one test.
std::filesystem::path scratchFolder(const std::string& name);

}  // namespace lorvane::test

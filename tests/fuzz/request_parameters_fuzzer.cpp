// Request targets come from any client on the network. Input: the name to look up, a line feed,
// then the request target.

#include <optional>
#include <string>
#include <vector>

#include <Poco/Exception.h>

#include "fuzz_checks.h"
#include "transfer/request_parameters.h"

using lorvane::fuzz::require;

namespace {

const std::string kRoot = "/nonexistent/lorvane-fuzz/Documents";

// Whether a path relative to the root stays inside it when read component by component.
bool staysInside(const std::string& clientPath) {
    int depth = 0;
    std::size_t start = 0;
    while (start <= clientPath.size()) {
        auto end = clientPath.find('/', start);
        if (end == std::string::npos) {
            end = clientPath.size();
        }
        const std::string component = clientPath.substr(start, end - start);
        if (component == "..") {
            if (--depth < 0) {
                return false;
            }
        } else if (!component.empty() && component != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

void checkPath(const std::string& clientPath) {
    const auto full = lorvane::fullPath(kRoot, clientPath);
    if (!full) {
        return;
    }
    require(*full == kRoot + "/" + clientPath, "the full path is root, slash, client path");
    require(full->find('\0') == std::string::npos, "no NUL byte reaches the file system");
    require(staysInside(clientPath), "the full path stays inside the root");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input(lorvane::fuzz::bytesOf(data, size));
    const auto lineFeed = input.find('\n');
    const std::string name = lineFeed == std::string::npos ? "path" : input.substr(0, lineFeed);
    const std::string target = lineFeed == std::string::npos ? input : input.substr(lineFeed + 1);

    // Names and values are decoded after the split, so an encoded '&' may stand in a value; a
    // malformed escape drops its pair and never throws.
    const lorvane::RequestParameters parameters(target);
    for (const auto& key : {name, std::string("path"), std::string("newpath")}) {
        if (const auto value = parameters.get(key)) {
            checkPath(*value);
        }
    }
    checkPath(name);
    return 0;
}

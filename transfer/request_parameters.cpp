#include "transfer/request_parameters.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/URI.h>

namespace lorvane {

RequestParameters::RequestParameters(const std::string& target) {
    const auto question = target.find('?');
    if (question == std::string::npos) {
        return;
    }
    std::string query;
    Poco::URI::decode(target.substr(question + 1), query);
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos) {
            end = query.size();
        }
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const auto equals = pair.find('=');
            const std::string name = pair.substr(0, equals);
            const std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
            values_.emplace(name, value);  // the first value of a name stays
        }
        start = end + 1;
    }
}

std::optional<std::string> RequestParameters::get(const std::string& name) const {
    const auto found = values_.find(name);
    return found == values_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::string> fullPath(const std::string& root, const std::string& clientPath) {
    if (clientPath.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // Components are checked on the text: parsing would already have resolved "..".
    std::size_t start = 0;
    while (start <= clientPath.size()) {
        auto end = clientPath.find('/', start);
        if (end == std::string::npos) {
            end = clientPath.size();
        }
        if (clientPath.compare(start, end - start, "..") == 0 && end - start == 2) {
            return std::nullopt;
        }
        start = end + 1;
    }
    const std::string full = root + "/" + clientPath;
    try {
        Poco::Path path(full, Poco::Path::PATH_UNIX);
        Poco::File(full).exists();  // raises for what the file system cannot even look at
    } catch (const Poco::Exception&) {
        return std::nullopt;
    }
    return full;
}

}  // namespace lorvane

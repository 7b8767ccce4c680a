/*
 * Splits the query of a request target into decoded names and values, and separately joins a
 * client's path to a root folder. The path check works on text: it refuses ".." components but
 * does not resolve links.
 */
#include "transfer/request_parameters.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include "platform/files/percent_decoding.h"

namespace lorvane {

RequestParameters::RequestParameters(const std::string& target) {
    const auto question = target.find('?');
    if (question == std::string::npos) {
        return;
    }
    const std::string query = target.substr(question + 1);
    std::size_t start = 0;
    // A start equal to the size is still a valid, empty pair, as after a trailing "&". For "a=1&b"
    // the pairs start at 0 and 4, and then start becomes 6, past the size of 5.
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos) {
            end = query.size();
        }
        const std::string pair = query.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) {
            continue;
        }
        // Only the first "=" separates, so "q=a=b" gives "q" and "a=b". Decoding comes after
        // splitting, so an encoded "&" or "=" stays part of its text.
        const auto equals = pair.find('=');
        const auto name = percentDecoded(pair.substr(0, equals));
        const auto value =
            percentDecoded(equals == std::string::npos ? "" : pair.substr(equals + 1));
        if (name && value) {
            values_.emplace(*name, *value);  // the first value of a name stays
        }
    }
}

std::optional<std::string> RequestParameters::get(const std::string& name) const {
    const auto found = values_.find(name);
    return found == values_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::string> fullPath(const std::string& root, const std::string& clientPath) {
    // System calls end a path at a zero byte, so the path used would differ from the one checked.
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
        // Only a whole component counts: "a/../b" is refused, "a..b" and "..." are not.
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
    // The result of exists() is not used, so a path with nothing there yet is returned as well.
    return full;
}

}  // namespace lorvane

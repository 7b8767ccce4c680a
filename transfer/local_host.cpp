/*
 * Compares the value of a Host field with what the system reports about itself. The field is first
 * reduced to a bare lower-case name, then tested as "localhost", as an IP literal and as the
 * host's own name, stopping at the first match. The helpers rely on that reduction: they do not
 * strip ports or fold the case of their argument. Nothing is cached, and a failed system query
 * counts as no match.
 */
#include "transfer/local_host.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace lorvane {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The host part of "host", "host:port", "[v6]" or "[v6]:port"; empty for a malformed field.
std::string hostPart(const std::string& field) {
    // Brackets come first because the colons inside them belong to the address: in "[::1]:8080"
    // the bracket closes at index 4 and "::1" is returned, while "[::1]x" is malformed.
    if (!field.empty() && field.front() == '[') {
        const auto close = field.find(']');
        if (close == std::string::npos || (close + 1 < field.size() && field[close + 1] != ':')) {
            return {};
        }
        return field.substr(1, close - 1);
    }
    // Without a colon the whole field is kept. A bare "::1" is cut at index 0 and gives an empty
    // name, which the caller refuses.
    const auto colon = field.find(':');
    return field.substr(0, colon);
}

bool isLocalAddress(const std::string& literal) {
    in_addr v4{};
    in6_addr v6{};
    const bool isV4 = inet_pton(AF_INET, literal.c_str(), &v4) == 1;
    const bool isV6 = !isV4 && inet_pton(AF_INET6, literal.c_str(), &v6) == 1;
    if (!isV4 && !isV6) {
        return false;
    }
    if ((isV4 && (ntohl(v4.s_addr) >> 24) == 127) || (isV6 && IN6_IS_ADDR_LOOPBACK(&v6))) {
        return true;
    }
    // Interfaces come and go (Wi-Fi joins a network): asked each time.
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return false;
    }
    bool found = false;
    for (const ifaddrs* entry = interfaces; entry != nullptr && !found; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr.
        if (entry->ifa_addr == nullptr) {
            continue;
        }
        if (isV4 && entry->ifa_addr->sa_family == AF_INET) {
            found =
                reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr == v4.s_addr;
        } else if (isV6 && entry->ifa_addr->sa_family == AF_INET6) {
            found = std::memcmp(&reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr,
                                &v6, sizeof v6) == 0;
        }
    }
    freeifaddrs(interfaces);
    return found;
}

// NAME, NAME.local or NAME-DIGITS.local for the host's name NAME (its first label too).
bool isHostName(const std::string& name) {
    // One byte less than the buffer is offered to gethostname, so the text stays terminated even
    // if a long name is cut.
    char buffer[HOST_NAME_MAX + 1] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') {
        return false;
    }
    const std::string full = lowered(buffer);
    const std::string label = full.substr(0, full.find('.'));
    if (name == full || name == label) {
        return true;
    }
    const std::string local = ".local";
    // The size test also keeps the subtraction from wrapping for names shorter than the suffix,
    // and refuses ".local" alone.
    if (name.size() <= local.size() ||
        name.compare(name.size() - local.size(), local.size(), local) != 0) {
        return false;
    }
    const std::string published = name.substr(0, name.size() - local.size());
    if (published == label) {
        return true;
    }
    const auto dash = published.rfind('-');
    // With the label "nas", "nas-12" has its last dash at 3, the label's length, and only digits
    // after it. Searching from the end lets labels contain dashes themselves. Without a dash,
    // rfind gives npos, which differs from the label's length and stops the test before any
    // arithmetic on it.
    return dash == label.size() && published.compare(0, dash, label) == 0 &&
           dash + 1 < published.size() &&
           std::all_of(published.begin() + static_cast<long>(dash) + 1, published.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

bool namesThisMachine(const std::string& host) {
    if (host.empty()) {
        return true;
    }
    std::string name = lowered(hostPart(host));
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    // A field that was present but leaves no name, such as ":8080" or ".", is refused, unlike an
    // empty field.
    if (name.empty()) {
        return false;
    }
    return name == "localhost" || isLocalAddress(name) || isHostName(name);
}

}  // namespace lorvane

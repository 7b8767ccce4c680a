#include "transfer/address_text.h"

namespace lorvane {

std::string addressText(const std::string& scheme, const std::string& address, uint16_t port,
                        const std::string& publishedHost, const std::string& address6) {
    const std::string end = ":" + std::to_string(port);
    std::string text = "• " + scheme + "://" + address + end;
    if (!address6.empty()) {
        text += "\n• " + scheme + "://[" + address6 + "]" + end;
    }
    if (!publishedHost.empty()) {
        text += "\n• " + scheme + "://" + publishedHost + ".local" + end;
    }
    return text;
}

}  // namespace lorvane

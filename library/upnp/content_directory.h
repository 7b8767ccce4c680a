#pragma once

#include <optional>
#include <string>
#include <vector>

#include "library/upnp/didl_lite.h"
#include "library/upnp/media_server.h"

namespace lorvane {

// The body of an HTTP GET of `url` (a device's icon, its description). Nothing unless it answers
// 200 within the time-out.
std::optional<std::string> fetchURL(const std::string& url, int timeoutSeconds = 10);

// Fetches and parses a device description over HTTP. Nothing when it cannot be read or parsed.
std::optional<MediaServer> fetchMediaServer(const std::string& descriptionURL,
                                            int timeoutSeconds = 10);

// The ContentDirectory Browse action of one media server, over HTTP with SOAP. Safe to use from
// any thread; each call opens its own connections.
class ContentDirectory {
  public:
    static constexpr int kErrorUnsupportedSortCriteria = 709;

    explicit ContentDirectory(MediaServer server, int timeoutSeconds = 15)
        : server_(std::move(server)), timeoutSeconds_(timeoutSeconds) {}

    // The direct children of `objectID`, sorted by title where the server can, in the server's
    // order. Pages of `pageSize` objects (0: as many as the server gives per answer) are asked
    // for until TotalMatches have arrived. Nothing when an answer fails or is unreadable.
    std::optional<std::vector<UPnPObject>> browseDirectChildren(const std::string& objectID,
                                                                unsigned pageSize = 0) const;

    // The same, empty on failure: what a list shows.
    std::vector<UPnPObject> children(const std::string& objectID, unsigned pageSize = 0) const {
        return browseDirectChildren(objectID, pageSize).value_or(std::vector<UPnPObject>{});
    }

    // The object ID of the container reached from the root "0" by following these titles, one
    // level each (the first container of that title wins). Nothing when a title is not found.
    std::optional<std::string> containerAtPath(const std::vector<std::string>& titles,
                                               unsigned pageSize = 0) const;

    const MediaServer& server() const { return server_; }

  private:
    struct Answer {
        int status = 0;  // HTTP status, 0 when no answer came
        std::string body;
    };
    Answer post(const std::string& soapAction, const std::string& envelope) const;

    const MediaServer server_;
    const int timeoutSeconds_;
};

}  // namespace lorvane

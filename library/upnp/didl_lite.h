#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lorvane {

// One child of a ContentDirectory container: a container (a folder to browse) or an item with
// the resource to play.
struct UPnPObject {
    bool isContainer = false;
    std::string id;
    std::string title;
    // Items only.
    std::string artist;
    std::string album;
    double duration = 0;  // seconds; 0 when the server gives none
    std::string resourceURI;
};

// The objects of a DIDL-Lite document, containers and items in document order. Items without a
// playable resource are left out. Relative resource URIs resolve against `base`. Nothing for text
// that is not a DIDL-Lite document.
std::optional<std::vector<UPnPObject>> parseDidlLite(const std::string& xml,
                                                     const std::string& base = {});

// "H+:MM:SS[.F+]" or "H+:MM:SS.F0/F1" in seconds; 0 for anything else.
double parseDuration(const std::string& text);

struct BrowseResponse {
    std::vector<UPnPObject> objects;
    unsigned numberReturned = 0;
    unsigned totalMatches = 0;
};

// A Browse action's answer: its Result (DIDL-Lite carried as escaped text) parsed, and its
// counts. Nothing when it is no Browse answer or its Result is no DIDL-Lite.
std::optional<BrowseResponse> parseBrowseResponse(const std::string& xml,
                                                  const std::string& base = {});

// The UPnP error code of a SOAP fault; nothing when the text is no fault.
std::optional<int> parseSoapFault(const std::string& xml);

}  // namespace lorvane

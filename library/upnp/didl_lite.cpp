/*
 * Reads the XML that a ContentDirectory sends back. parseBrowseResponse unwraps the SOAP envelope
 * and passes the text of its Result to parseDidlLite, which parses that as a document of its own
 * and builds the objects. parseSoapFault reads the error code from the other kind of answer.
 * Malformed XML or a missing expected element gives nothing, while unusable details such as a bad
 * duration fall back to 0.
 */
#include "library/upnp/didl_lite.h"

#include <charconv>
#include <cstdlib>

#include <pugixml.hpp>

#include "library/upnp/device_description.h"
#include "library/upnp/xml_names.h"

namespace lorvane {
namespace {

// A resource without protocolInfo is given the benefit of the doubt and accepted.
bool isPlayableResource(const pugi::xml_node& res, const std::string& uri) {
    if (uri.empty()) {
        return false;
    }
    // protocolInfo is "protocol:network:contentFormat:additionalInfo"; only HTTP GET resources
    // reach the engine (rtsp-rtp-udp and the like would not open).
    const std::string protocolInfo = res.attribute("protocolInfo").value();
    return protocolInfo.empty() || protocolInfo.rfind("http-get:", 0) == 0;
}

// Succeeds only if the whole text is digits and fits; signs, spaces and empty text fail. Check the
// result before trusting the value: text without leading digits leaves it as it was, but "12a"
// stores 12 and still returns false.
bool parseUnsigned(const std::string& text, unsigned& value) {
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && next == end;
}

}  // namespace

// Splits at the first two colons: "1:02:03.5" gives 3600 + 120 + 3 + 0.5 = 3723.5. Text with a
// single colon, such as "3:20", gives 0. Hours have no upper limit of their own, unlike minutes
// and seconds.
double parseDuration(const std::string& text) {
    const auto firstColon = text.find(':');
    const auto secondColon =
        firstColon == std::string::npos ? std::string::npos : text.find(':', firstColon + 1);
    if (secondColon == std::string::npos) {
        return 0;
    }
    unsigned hours = 0;
    unsigned minutes = 0;
    if (!parseUnsigned(text.substr(0, firstColon), hours) ||
        !parseUnsigned(text.substr(firstColon + 1, secondColon - firstColon - 1), minutes) ||
        minutes > 59) {
        return 0;
    }
    const std::string rest = text.substr(secondColon + 1);
    const auto dot = rest.find('.');
    unsigned seconds = 0;
    // Without a dot, substr takes the whole rest. A third colon would end up in this part and make
    // it fail.
    if (!parseUnsigned(rest.substr(0, dot), seconds) || seconds > 59) {
        return 0;
    }
    // From here on nothing rejects the time: an unusable fraction counts as 0, so "0:00:05.x"
    // gives 5.
    double fraction = 0;
    if (dot != std::string::npos) {
        const std::string part = rest.substr(dot + 1);
        const auto slash = part.find('/');
        if (slash != std::string::npos) {
            unsigned numerator = 0;
            unsigned denominator = 0;
            // Requiring the denominator to be the larger keeps the fraction below 1 and also rules
            // out division by zero.
            if (parseUnsigned(part.substr(0, slash), numerator) &&
                parseUnsigned(part.substr(slash + 1), denominator) && denominator > numerator) {
                fraction = static_cast<double>(numerator) / denominator;
            }
        } else {
            unsigned digits = 0;
            // The parsed number only proves that the part is all digits, and nine of them still
            // fit a 32-bit unsigned. The value is read from the text instead, so that leading
            // zeros count: "05" is 0.05, not 0.5.
            if (!part.empty() && part.size() <= 9 && parseUnsigned(part, digits)) {
                fraction = std::atof(("0." + part).c_str());
            }
        }
    }
    return hours * 3600.0 + minutes * 60.0 + seconds + fraction;
}

std::optional<std::vector<UPnPObject>> parseDidlLite(const std::string& xmlText,
                                                     const std::string& base) {
    pugi::xml_document document;
    if (!document.load_buffer(xmlText.data(), xmlText.size())) {
        return std::nullopt;
    }
    const pugi::xml_node root = xml::child(document, "DIDL-Lite");
    if (!root) {
        return std::nullopt;
    }
    std::vector<UPnPObject> objects;
    for (pugi::xml_node node : root.children()) {
        const std::string_view kind = xml::localName(node);
        if (kind != "container" && kind != "item") {
            continue;
        }
        UPnPObject object;
        object.isContainer = kind == "container";
        object.id = node.attribute("id").value();
        object.title = xml::childText(node, "title");
        if (!object.isContainer) {
            object.artist = xml::childText(node, "artist");
            // The creator stands in only where no artist is given.
            if (object.artist.empty()) {
                object.artist = xml::childText(node, "creator");
            }
            object.album = xml::childText(node, "album");
            for (pugi::xml_node res : node.children()) {
                if (xml::localName(res) != "res") {
                    continue;
                }
                std::string uri = res.text().get();
                // Line breaks and indentation around the address would spoil both the empty test
                // and the resolving. For blank text the first erase removes everything, and the
                // second gets position 0, since npos + 1 wraps round.
                uri.erase(0, uri.find_first_not_of(" \t\r\n"));
                uri.erase(uri.find_last_not_of(" \t\r\n") + 1);
                // The first playable resource wins and supplies the duration as well; an RTSP one
                // listed before it is passed over.
                if (isPlayableResource(res, uri)) {
                    object.resourceURI = base.empty() ? uri : resolveURL(base, uri);
                    object.duration = parseDuration(res.attribute("duration").value());
                    break;
                }
            }
            // Dropping items here makes the list shorter than NumberReturned, which is why paging
            // must not count the objects. Containers never reach this test.
            if (object.resourceURI.empty()) {
                continue;
            }
        }
        objects.push_back(std::move(object));
    }
    return objects;
}

std::optional<BrowseResponse> parseBrowseResponse(const std::string& xmlText,
                                                  const std::string& base) {
    pugi::xml_document document;
    if (!document.load_buffer(xmlText.data(), xmlText.size())) {
        return std::nullopt;
    }
    const pugi::xml_node body = xml::child(xml::child(document, "Envelope"), "Body");
    const pugi::xml_node answer = xml::child(body, "BrowseResponse");
    if (!answer) {
        return std::nullopt;
    }
    // The parser has already turned the escaped Result back into markup text.
    auto objects = parseDidlLite(xml::childText(answer, "Result"), base);
    if (!objects) {
        return std::nullopt;
    }
    BrowseResponse response;
    response.objects = std::move(*objects);
    // The results are ignored on purpose: a missing count keeps its 0, and browseDirectChildren
    // then stops after this page.
    parseUnsigned(xml::childText(answer, "NumberReturned"), response.numberReturned);
    parseUnsigned(xml::childText(answer, "TotalMatches"), response.totalMatches);
    return response;
}

// A fault without a numeric errorCode gives nothing, the same as text that is no fault, so the
// caller treats both as a plain failure.
std::optional<int> parseSoapFault(const std::string& xmlText) {
    pugi::xml_document document;
    if (!document.load_buffer(xmlText.data(), xmlText.size())) {
        return std::nullopt;
    }
    const pugi::xml_node fault =
        xml::child(xml::child(xml::child(document, "Envelope"), "Body"), "Fault");
    if (!fault) {
        return std::nullopt;
    }
    const std::string code =
        xml::childText(xml::child(xml::child(fault, "detail"), "UPnPError"), "errorCode");
    unsigned value = 0;
    if (!parseUnsigned(code, value)) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

}  // namespace lorvane

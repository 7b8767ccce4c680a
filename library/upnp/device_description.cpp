/*
 * Turns a device description into a MediaServer whose icon and control addresses are already
 * absolute. parseDeviceDescription picks one base address and sends both through resolveURL, which
 * the DIDL-Lite parser also uses for resources.
 */
#include "library/upnp/device_description.h"

#include <charconv>
#include <climits>

#include <Poco/Exception.h>
#include <Poco/URI.h>
#include <pugixml.hpp>

#include "library/upnp/xml_names.h"

namespace lorvane {

// An empty reference stays empty instead of becoming the base, so a missing control URL can still
// be recognised by browseDirectChildren. Against a base path of /desc/root.xml, "icon.png" becomes
// /desc/icon.png and "/icon.png" stays at the top. If either part cannot be parsed, the reference
// comes back untouched.
std::string resolveURL(const std::string& base, const std::string& reference) {
    if (reference.empty()) {
        return {};
    }
    try {
        Poco::URI resolved(base);
        resolved.resolve(reference);
        return resolved.toString();
    } catch (const Poco::Exception&) {
        return reference;
    }
}

namespace {

// The whole text must be a number from 1 to 65535; "48px", "-1" and "70000" all give 0, meaning
// unknown.
long pixels(const std::string& text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0 && value <= 65535
               ? value
               : 0;
}

// Icons are listed with their sizes; the list wants the smallest (by area) that has a URL.
std::string smallestIconURL(const pugi::xml_node& device) {
    std::string best;
    long bestArea = LONG_MAX;
    for (pugi::xml_node icon : xml::child(device, "iconList").children()) {
        if (xml::localName(icon) != "icon") {
            continue;
        }
        const std::string url = xml::childText(icon, "url");
        if (url.empty()) {
            continue;
        }
        // Sizes are the device's word: anything that is no sensible pixel count is unknown and
        // ranks after every known size.
        const long width = pixels(xml::childText(icon, "width"));
        const long height = pixels(xml::childText(icon, "height"));
        // Unknown sizes rank one below the starting value, so such an icon is still taken when no
        // better one exists. 48 x 48 (2304) beats 120 x 120 (14400), and of equal areas the first
        // listed stays.
        const long area = width > 0 && height > 0 ? width * height : LONG_MAX - 1;
        if (area < bestArea) {
            bestArea = area;
            best = url;
        }
    }
    return best;
}

}  // namespace

std::optional<MediaServer> parseDeviceDescription(const std::string& xmlText,
                                                  const std::string& descriptionURL) {
    pugi::xml_document document;
    if (!document.load_buffer(xmlText.data(), xmlText.size())) {
        return std::nullopt;
    }
    const pugi::xml_node root = xml::child(document, "root");
    const pugi::xml_node device = xml::child(root, "device");
    if (!device) {
        return std::nullopt;
    }
    MediaServer server;
    server.descriptionURL = descriptionURL;
    server.deviceType = xml::childText(device, "deviceType");
    server.friendlyName = xml::childText(device, "friendlyName");
    server.udn = xml::childText(device, "UDN");
    server.urlBase = xml::childText(root, "URLBase");
    const std::string base = server.urlBase.empty() ? descriptionURL : server.urlBase;
    server.iconURL = resolveURL(base, smallestIconURL(device));
    for (pugi::xml_node service : xml::child(device, "serviceList").children()) {
        const std::string type = xml::childText(service, "serviceType");
        // Only the prefix is compared, so any version of the service matches. The full type is
        // kept because Browse requests must name it.
        if (type.rfind("urn:schemas-upnp-org:service:ContentDirectory:", 0) == 0) {
            server.contentDirectoryServiceType = type;
            server.contentDirectoryControlURL =
                resolveURL(base, xml::childText(service, "controlURL"));
            break;
        }
    }
    return server;
}

}  // namespace lorvane

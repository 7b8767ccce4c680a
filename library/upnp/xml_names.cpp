/*
 * Finds XML elements by name without regard to their namespace prefix and reads their trimmed
 * text.
 */
#include "library/upnp/xml_names.h"

#include <string>

namespace lorvane::xml {

std::string_view localName(const pugi::xml_node& node) {
    std::string_view name = node.name();
    const auto colon = name.find(':');
    // For "dc:title" the colon is at 2, so the view starts at 3 and gives "title".
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& parent, std::string_view name) {
    for (pugi::xml_node node : parent.children()) {
        if (node.type() == pugi::node_element && localName(node) == name) {
            return node;
        }
    }
    return {};
}

std::string childText(const pugi::xml_node& parent, std::string_view name) {
    // A missing child gives pugixml's null node, whose text is empty, so it ends in the empty
    // result below.
    std::string text = child(parent, name).text().get();
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace lorvane::xml

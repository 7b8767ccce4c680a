#pragma once

#include <string_view>

#include <pugixml.hpp>

namespace lorvane::xml {

// UPnP documents use namespace prefixes freely ("s:Envelope", "dc:title", or none); elements are
// matched by their local name.
std::string_view localName(const pugi::xml_node& node);
pugi::xml_node child(const pugi::xml_node& parent, std::string_view name);
// The text of the first child of that local name, trimmed of surrounding white space.
std::string childText(const pugi::xml_node& parent, std::string_view name);

}  // namespace lorvane::xml

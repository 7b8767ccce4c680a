/*
 * Reads a named file from the LORVANE_UPNP_FIXTURES directory into a string, byte for byte, for
 * the tests.
 */
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace lorvane::test {

inline std::string upnpFixture(const std::string& name) {
    std::ifstream in(std::string(LORVANE_UPNP_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace lorvane::test

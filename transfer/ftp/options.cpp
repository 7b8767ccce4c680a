/*
 * Reads the engine's command line into an Options value, starting from the defaults and
 * overwriting what the arguments name. Anything unknown, malformed or out of range throws
 * std::invalid_argument, so a caller gets either a complete set of options or none. When an option
 * is repeated, the last one wins.
 */
#include "transfer/ftp/options.h"

#include <charconv>
#include <stdexcept>

namespace lorvane::ftp {

namespace {

// Accepts plain decimal digits only. from_chars takes no leading space or sign, `stop != end`
// refuses a tail as in "80x", and a number too large for the type comes back as an error. The
// range check is what makes the narrowing casts at the callers lossless.
unsigned long number(const std::string& text, unsigned long low, unsigned long high,
                     const std::string& option) {
    unsigned long value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
        throw std::invalid_argument(option + " needs a number from " + std::to_string(low) +
                                    " to " + std::to_string(high) + ", not '" + text + "'");
    }
    return value;
}

// The value of "--name=VALUE" when `argument` has that form.
bool valueOf(const std::string& argument, const std::string& name, std::string& value) {
    // Searching backwards from position 0 can match only at the very start. "--maxclients="
    // matches with an empty value, which number() then refuses; "--maxclients" without "=" does
    // not match and ends as an unknown option.
    if (argument.rfind(name + "=", 0) != 0) {
        return false;
    }
    value = argument.substr(name.size() + 1);
    return true;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    std::string value;
    // The first entry names the program.
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--anonymouscancreatedirs") {
            options.anonymousCanCreateDirs = true;
        } else if (argument == "--dontresolve") {
            options.dontResolve = true;
        } else if (argument == "--allowdotfiles") {
            options.allowDotFiles = true;
        } else if (argument == "--customerproof") {
            options.customerProof = true;
        } else if (argument == "-S") {
            // The port is the next argument, so the index moves on here and the loop then steps
            // past it: with "-S" at 1 and "2121" at 2, the loop goes on at 3. `argument` still
            // refers to "-S" afterwards.
            if (++i == arguments.size()) {
                throw std::invalid_argument("-S needs a port");
            }
            options.port = static_cast<uint16_t>(number(arguments[i], 0, 65535, "-S"));
        } else if (valueOf(argument, "--maxclients", value)) {
            options.maxClients = static_cast<unsigned>(number(value, 1, 10000, "--maxclients"));
        } else if (valueOf(argument, "--maxperaddress", value)) {
            options.maxClientsPerAddress =
                static_cast<unsigned>(number(value, 1, 10000, "--maxperaddress"));
        } else if (valueOf(argument, "--logintimeout", value)) {
            options.loginTimeout = std::chrono::seconds(number(value, 1, 3600, "--logintimeout"));
        } else if (valueOf(argument, "--idletimeout", value)) {
            options.idleTimeout = std::chrono::seconds(number(value, 1, 86400, "--idletimeout"));
        } else if (valueOf(argument, "--passivetimeout", value)) {
            options.passiveTimeout =
                std::chrono::seconds(number(value, 1, 3600, "--passivetimeout"));
        } else {
            throw std::invalid_argument("unknown option '" + argument + "'");
        }
    }
    return options;
}

}  // namespace lorvane::ftp

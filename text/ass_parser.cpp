#include "text/ass_parser.h"

#include <algorithm>
#include <sstream>

namespace lorvane {

namespace {

const std::vector<std::string> kDefaultEventFormat = {
    "Layer", "Start", "End", "Style", "Name", "MarginL", "MarginR", "MarginV", "Effect", "Text"};
const std::vector<std::string> kDecoderEventFormat = {
    "ReadOrder", "Layer", "Style", "Name", "MarginL", "MarginR", "MarginV", "Effect", "Text"};

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        items.push_back(trim(item));
    }
    return items;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The event format of the header's [Events] section, or empty when it has none.
std::vector<std::string> eventFormatOf(const std::string& header) {
    std::stringstream stream(header);
    std::string line;
    bool inEvents = false;
    while (std::getline(stream, line)) {
        line = trim(line);
        if (startsWith(line, "[")) {
            inEvents = line == "[Events]";
        } else if (inEvents && startsWith(line, "Format:")) {
            return splitList(line.substr(7));
        }
    }
    return {};
}

// Splits the first fields.size() - 1 values at commas; the last field takes the rest.
std::optional<ASSParser::Dialogue> splitFields(const std::string& values,
                                               const std::vector<std::string>& fields) {
    ASSParser::Dialogue dialogue;
    std::size_t position = 0;
    for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
        const auto comma = values.find(',', position);
        if (comma == std::string::npos) {
            return std::nullopt;
        }
        dialogue.fields[fields[i]] = trim(values.substr(position, comma - position));
        position = comma + 1;
    }
    dialogue.fields[fields.back()] = values.substr(position);
    dialogue.text = dialogue.fields["Text"];
    return dialogue;
}

}  // namespace

std::shared_ptr<ASSParser> ASSParser::create(const std::string& header) {
    auto format = eventFormatOf(header);
    if (format.empty()) {
        format = kDefaultEventFormat;
    }
    if (format.back() != "Text") {
        return {};
    }
    return std::shared_ptr<ASSParser>(new ASSParser(std::move(format)));
}

ASSParser::ASSParser(std::vector<std::string> eventFormat) : eventFormat_(std::move(eventFormat)) {}

std::optional<ASSParser::Dialogue> ASSParser::splitDialogue(const std::string& line) const {
    if (startsWith(line, "Dialogue:")) {
        return splitFields(line.substr(9), eventFormat_);
    }
    return splitFields(line, kDecoderEventFormat);
}

}  // namespace lorvane

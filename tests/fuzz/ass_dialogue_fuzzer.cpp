// ASS script headers and dialogue lines come from subtitle files and containers as written.
// Input: a script header, then on the last line the dialogue line to split.

#include <string>

#include "fuzz_checks.h"
#include "text/ass_parser.h"

using lorvane::fuzz::require;

namespace {

void split(const lorvane::ASSParser& parser, const std::string& line) {
    const auto dialogue = parser.splitDialogue(line);
    if (!dialogue) {
        return;
    }
    // The text is the rest of the line, commas and all.
    require(line.size() >= dialogue->text.size() &&
                line.compare(line.size() - dialogue->text.size(), std::string::npos,
                             dialogue->text) == 0,
            "the text ends the line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input(lorvane::fuzz::bytesOf(data, size));
    const auto lastBreak = input.rfind('\n');
    const std::string header = lastBreak == std::string::npos ? "" : input.substr(0, lastBreak);
    const std::string line = lastBreak == std::string::npos ? input : input.substr(lastBreak + 1);

    const auto parser = lorvane::ASSParser::create(header);
    if (parser) {
        require(!parser->eventFormat().empty() && parser->eventFormat().back() == "Text",
                "an accepted format ends with Text");
        split(*parser, line);
    }
    split(*lorvane::ASSParser::create(""), line);
    return 0;
}

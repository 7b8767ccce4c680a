#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lorvane {

// The parsed ASS script header of one subtitle decoder, and the splitting of its dialogue lines.
// Decoders hand dialogue either as a full "Dialogue: ..." event line or, as FFmpeg 5 does, as
// "ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text".
class ASSParser {
  public:
    struct Dialogue {
        std::map<std::string, std::string> fields;  // by field name of the event format
        std::string text;                           // the Text field, commas and all
    };

    // Empty when the header names an event format without a Text field.
    static std::shared_ptr<ASSParser> create(const std::string& header);

    // Empty when the line does not hold enough fields to reach the text.
    std::optional<Dialogue> splitDialogue(const std::string& line) const;

    const std::vector<std::string>& eventFormat() const { return eventFormat_; }

  private:
    explicit ASSParser(std::vector<std::string> eventFormat);

    std::vector<std::string> eventFormat_;
};

}  // namespace lorvane

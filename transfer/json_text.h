#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace lorvane {

// The JSON the program prints and serves, always valid: strings are made UTF-8 the way file
// names are shown in listings (displayName), and numbers JSON has no form for (NaN, the
// infinities) are written as null.

// `text` as a JSON string literal, quotes included.
std::string jsonString(std::string_view text);
// The inside of that literal, without the quotes.
std::string jsonStringContent(std::string_view text);
// The shortest form that reads back as `value`; null when it is not finite.
std::string jsonNumber(double value);

// One object or array, written member by member.
class JsonWriter {
  public:
    // Members of an object are added with a key, elements of an array without.
    static JsonWriter object() { return JsonWriter('{', '}'); }
    static JsonWriter array() { return JsonWriter('[', ']'); }

    JsonWriter& add(std::string_view key, std::string_view text) {
        return raw(key, jsonString(text));
    }
    JsonWriter& add(std::string_view key, const char* text) { return raw(key, jsonString(text)); }
    JsonWriter& add(std::string_view key, const std::string& text) {
        return raw(key, jsonString(text));
    }
    // null when there is no text
    JsonWriter& add(std::string_view key, const std::optional<std::string>& text) {
        return raw(key, text ? jsonString(*text) : "null");
    }
    JsonWriter& add(std::string_view key, double value) { return raw(key, jsonNumber(value)); }
    JsonWriter& add(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    template <std::integral Integer>
    JsonWriter& add(std::string_view key, Integer value) {
        return raw(key, std::to_string(value));
    }
    JsonWriter& add(std::string_view key, const JsonWriter& nested) {
        return raw(key, nested.str());
    }
    // An array element.
    template <typename Value>
    JsonWriter& append(const Value& value) {
        return add({}, value);
    }

    // `json`, already written, as the member's value.
    JsonWriter& raw(std::string_view key, std::string_view json);
    std::string str() const { return text_ + close_; }

  private:
    JsonWriter(char open, char close) : text_(1, open), close_(close) {}

    std::string text_;
    char close_;
};

}  // namespace lorvane

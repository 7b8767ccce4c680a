/*
 * Orders names with an ICU collator that each thread makes on first use. One function compares two
 * names directly, the other turns a name into bytes that sort the same way. Both go by the raw
 * bytes of the names when there is no collator, so they still agree with each other.
 */
#include "transfer/natural_order.h"

#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

namespace lorvane {

namespace {

// One collator per thread: compare is cheap, making a collator is not, and one instance is
// not meant to be shared between threads.
icu::Collator* collator() {
    // The initializer runs once per thread. A null result is kept as well, so a failed creation is
    // not tried again on that thread.
    thread_local const std::unique_ptr<icu::Collator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(
            icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !made) {
            return std::unique_ptr<icu::Collator>();
        }
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return made;
    }();
    return instance.get();
}

}  // namespace

bool namesInOrder(std::string_view a, std::string_view b) {
    if (icu::Collator* names = collator()) {
        UErrorCode status = U_ZERO_ERROR;
        const auto order =
            names->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                               icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        // Both a tie and a failed comparison go on to the byte comparison below.
        if (U_SUCCESS(status) && order != UCOL_EQUAL) {
            return order == UCOL_LESS;
        }
    }
    return a < b;
}

std::string nameSortKey(std::string_view name) {
    icu::Collator* names = collator();
    if (names == nullptr) {
        return std::string(name);
    }
    const auto text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    // getSortKey returns the length it needs, final zero included, even when the buffer is too
    // small. A key of up to 64 bytes takes one call; one of 90 takes a second with exactly 90.
    std::string key(64, '\0');
    auto length = names->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()),
                                    static_cast<int32_t>(key.size()));
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        length = names->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), length);
    }
    // A length of 90 leaves 89 bytes. A length of 0 means failure and gives an empty key;
    // subtracting from it would wrap.
    key.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);  // without its final 0
    return key;
}

}  // namespace lorvane

#include "text/natural_order.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <unicode/ucol.h>
#include <unicode/ustring.h>

namespace lorvane {

namespace {

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

// The locale that orders text, as POSIX looks it up: "de_DE.UTF-8" becomes ICU's "de_DE"; "C"
// and "POSIX" use the root collation.
std::string collationLocale() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) {
            continue;
        }
        std::string name(value);
        name = name.substr(0, name.find_first_of(".@"));
        return name == "C" || name == "POSIX" ? std::string() : name;
    }
    return {};
}

UCollator* makeCollator() {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(collationLocale().c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
    }
    if (collator) {
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    }
    return collator;
}

// One collator per thread: ICU's are cheap to keep and need no lock that way.
UCollator* threadCollator() {
    thread_local const std::unique_ptr<UCollator, CollatorCloser> collator(makeCollator());
    return collator.get();
}

}  // namespace

int compareNaturally(std::string_view a, std::string_view b) {
    if (UCollator* collator = threadCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                             static_cast<int32_t>(b.size()), &status);
        if (U_SUCCESS(status) && result != UCOL_EQUAL) {
            return result == UCOL_LESS ? -1 : 1;
        }
    }
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

std::string naturalSortKey(std::string_view name) {
    UCollator* collator = threadCollator();
    UErrorCode status = U_ZERO_ERROR;
    std::u16string text(name.size(), u'\0');
    int32_t length = 0;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()),
                         &length, name.data(), static_cast<int32_t>(name.size()), 0xfffd, nullptr,
                         &status);
    if (!collator || U_FAILURE(status)) {
        return std::string(name);
    }
    const auto* characters = reinterpret_cast<const UChar*>(text.data());
    std::string key(64, '\0');
    int32_t size =
        ucol_getSortKey(collator, characters, length, reinterpret_cast<uint8_t*>(key.data()),
                        static_cast<int32_t>(key.size()));
    if (size > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(size));
        size = ucol_getSortKey(collator, characters, length, reinterpret_cast<uint8_t*>(key.data()),
                               size);
    }
    key.resize(size > 0 ? static_cast<std::size_t>(size) - 1 : 0);  // without its final 0
    return key;
}

}  // namespace lorvane

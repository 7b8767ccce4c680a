#include "text/natural_order.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <unicode/ucol.h>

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

}  // namespace

int compareNaturally(std::string_view a, std::string_view b) {
    // One collator per thread: ICU's are cheap to keep and need no lock that way.
    thread_local const std::unique_ptr<UCollator, CollatorCloser> collator(makeCollator());
    if (collator) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            ucol_strcollUTF8(collator.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                             static_cast<int32_t>(b.size()), &status);
        if (U_SUCCESS(status) && result != UCOL_EQUAL) {
            return result == UCOL_LESS ? -1 : 1;
        }
    }
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

}  // namespace lorvane

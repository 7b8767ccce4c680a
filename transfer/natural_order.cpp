#include "transfer/natural_order.h"

#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

namespace lorvane {

namespace {

// One collator per thread: compare is cheap, making a collator is not, and one instance is
// not meant to be shared between threads.
icu::Collator* collator() {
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
        if (U_SUCCESS(status) && order != UCOL_EQUAL) {
            return order == UCOL_LESS;
        }
    }
    return a < b;
}

}  // namespace lorvane

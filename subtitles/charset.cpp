#include "subtitles/charset.h"

#include <memory>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ucsdet.h>

namespace lorvane {

namespace {

struct DetectorCloser {
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};
struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

}  // namespace

std::string converterCharsetName(const std::string& detectedName) {
    // Logical-order Hebrew: the same bytes as ISO-8859-8, a name iconv does not know.
    if (detectedName.size() > 2 && detectedName.compare(detectedName.size() - 2, 2, "-I") == 0) {
        return detectedName.substr(0, detectedName.size() - 2);
    }
    // EBCDIC Hebrew and Arabic in visual or logical order: one code page each.
    for (const char* suffix : {"_rtl", "_ltr"}) {
        const std::size_t at = detectedName.rfind(suffix);
        if (at != std::string::npos && at + 4 == detectedName.size()) {
            return detectedName.substr(0, at);
        }
    }
    return detectedName;
}

std::string detectCharset(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    if (U_FAILURE(status)) {
        return {};
    }
    ucsdet_setText(detector.get(), bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    const UCharsetMatch* match = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || !match) {
        return {};
    }
    const char* name = ucsdet_getName(match, &status);
    if (U_FAILURE(status) || !name) {
        return {};
    }
    return converterCharsetName(name);
}

std::string convertToUTF8(std::string_view bytes, const std::string& charset) {
    const std::string name = charset.empty() ? detectCharset(bytes) : charset;
    if (name.empty() || bytes.empty()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    Converter from(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) {
        return {};
    }
    ucnv_setToUCallBack(from.get(), UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
    // A single byte never makes more than one UTF-16 unit, so the input length is enough room.
    std::vector<UChar> units(bytes.size());
    const int32_t unitCount =
        ucnv_toUChars(from.get(), units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                      static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) {
        return {};
    }
    Converter to(ucnv_open("UTF-8", &status));
    if (U_FAILURE(status)) {
        return {};
    }
    std::string result(static_cast<std::size_t>(unitCount) * 4, '\0');
    const int32_t length =
        ucnv_fromUChars(to.get(), result.data(), static_cast<int32_t>(result.size()), units.data(),
                        unitCount, &status);
    if (U_FAILURE(status)) {
        return {};
    }
    result.resize(length);
    return result;
}

}  // namespace lorvane

#include "player/track_names.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace lorvane {

std::string languageName(const std::string& tag) {
    if (tag.empty()) {
        return {};
    }
    // Canonical form maps the three-letter codes containers write onto ICU's own ("ger" is "de").
    const icu::Locale locale = icu::Locale::createCanonical(tag.c_str());
    if (locale.isBogus() || !*locale.getLanguage()) {
        return tag;
    }
    icu::UnicodeString name;
    locale.getDisplayLanguage(locale, name);
    std::string text;
    name.toUTF8String(text);
    // ICU echoes a code it has no name for.
    if (text.empty() || text == locale.getLanguage()) {
        return tag;
    }
    // "français" starts a row: capitalised as a title, in the language's own way.
    const UChar32 first = name.char32At(0);
    name.replace(0, U16_LENGTH(first), icu::UnicodeString(u_totitle(first)));
    text.clear();
    name.toUTF8String(text);
    return text;
}

QString trackDetail(const StreamDescription& description) {
    const QString language = QString::fromStdString(languageName(description.language));
    const QString title = QString::fromStdString(description.title);
    if (language.isEmpty() || title.isEmpty()) {
        return language + title;
    }
    return language + QStringLiteral(" · ") + title;
}

}  // namespace lorvane

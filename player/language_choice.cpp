/*
 * Reads a comma-separated language preference and finds the stream that suits it best, comparing
 * languages rather than code spellings.
 */
#include "player/language_choice.h"

#include <QLocale>
#include <QString>

namespace lorvane {
namespace {

QLocale::Language languageOf(const std::string& code) {
    // Trimmed and lowercased, so " ENG " is looked up as "eng"; an unknown code gives AnyLanguage.
    return QLocale::codeToLanguage(QString::fromStdString(code).trimmed().toLower(),
                                   QLocale::AnyLanguageCode);
}

}  // namespace

std::vector<std::string> languageList(const std::string& text) {
    std::vector<std::string> codes;
    for (const QString& part : QString::fromStdString(text).split(',', Qt::SkipEmptyParts)) {
        if (const QString code = part.trimmed(); !code.isEmpty()) {
            codes.push_back(code.toStdString());
        }
    }
    return codes;
}

std::optional<int> streamInLanguage(const std::vector<StreamDescription>& streams,
                                    const std::vector<std::string>& wanted) {
    for (const std::string& code : wanted) {
        const QLocale::Language language = languageOf(code);
        // Skipped because it would equal the result for any stream with an unknown code.
        if (language == QLocale::AnyLanguage) {
            continue;
        }
        // Preference outranks stream order: wanting "fre,eng" from streams eng, fre gives index 1.
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (!streams[i].language.empty() && languageOf(streams[i].language) == language) {
                return static_cast<int>(i);
            }
        }
    }
    return std::nullopt;
}

}  // namespace lorvane

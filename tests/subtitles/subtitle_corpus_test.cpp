// Side files of twenty languages in the character sets they come in (fixtures/media/
// subtitle_corpus.py), read as the players read them, against the same files in UTF-8.
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "engine/subtitle_message.h"
#include "subtitles/external_subtitle_stream.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// Composed and decomposed accents are the same text (windows-1258 stores tone marks apart).
std::string composed(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    std::string result;
    nfc->normalize(icu::UnicodeString::fromUTF8(text), status).toUTF8String(result);
    return U_SUCCESS(status) ? result : text;
}

std::vector<std::pair<int64_t, std::string>> cues(const fs::path& file) {
    std::vector<std::pair<int64_t, std::string>> result;
    const auto streams = ExternalSubtitleStream::read(file.string());
    if (!streams || streams->size() != 1) {
        return result;
    }
    std::shared_ptr<SubtitleMessage> message;
    while (streams->front()->nextMessage(message)) {
        result.emplace_back(message->start, composed(message->text));
    }
    return result;
}

TEST(SubtitleCorpusTest, EveryFileReadsLikeItsUtf8Copy) {
    const fs::path corpus = test::mediaPath("subtitle_corpus");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 80u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto expected = cues(corpus / "reference" / file.filename());
        ASSERT_GE(expected.size(), 3u);
        EXPECT_EQ(cues(file), expected);
    }
}

}  // namespace
}  // namespace lorvane

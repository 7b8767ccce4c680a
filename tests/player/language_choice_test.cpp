// Choosing a new video's tracks by the languages a person prefers.
#include "player/language_choice.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

struct LanguageCase {
    const char* wanted;
    std::optional<int> chosen;
};

TEST(LanguageChoiceTest, TheFirstPreferredLanguageAnyStreamHasWinsWhateverTheCodesForm) {
    const std::vector<StreamDescription> streams = {
        {"ger", "Deutsch"}, {"", "Commentary"}, {"eng", ""}, {"fre", ""}, {"fra", "Québec"}};
    const LanguageCase cases[] = {
        {"en", 2},     {"fr,en", 3}, {"fra", 3},   {" de , en", 0}, {"deu", 0},
        {"ja,ko", {}}, {"", {}},     {"xx,en", 2}, {"ENG", 2},      {"ja, fre", 3},
    };
    for (const LanguageCase& c : cases) {
        EXPECT_EQ(streamInLanguage(streams, languageList(c.wanted)), c.chosen) << c.wanted;
    }
    EXPECT_EQ(streamInLanguage({}, {"en"}), std::nullopt);
}

}  // namespace
}  // namespace lorvane

#include "data/phrases.h"

#include <gtest/gtest.h>

#include <string>

#include "data/linelist.h"

namespace {

// Line i reads "phrase i", so each expected text names its own index.
LineList numberedPhrases(int lines) {
    LineList list;
    for (int i = 0; i < lines; ++i) {
        list.Add("phrase " + std::to_string(i));
    }
    return list;
}

TEST(Phrases, APhraseIsTheLineAsItStandsNow) {
    LineList list = numberedPhrases(15);
    // Runs two past the 15 lines, where phrase and Get must both give the empty text.
    for (std::size_t n = 0; n < 17; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(phrase(list, n), list.Get(n));
    }
    EXPECT_EQ(phrase(list, 15), "");
    // Editing after the list is built shows that phrase reads the list at call time.
    list.Put(3, "changed");
    EXPECT_EQ(phrase(list, 3), "changed");
}

TEST(Phrases, AnnounceTextIsPhraseElevenAndTheWordInUrlTags) {
    struct Row {
        const char* name;
        int lines;
        std::string word;
        std::string want;
    };
    const Row rows[] = {
        // "кинолог"
        {"full phrase file", 15, "\xEA\xE8\xED\xEE\xEB\xEE\xE3",
         "phrase 11 [url]\xEA\xE8\xED\xEE\xEB\xEE\xE3[/url]"},
        {"three lines only: starts with the tag", 3, "word", " [url]word[/url]"},
        {"exactly twelve lines", 12, "w", "phrase 11 [url]w[/url]"},
        {"empty word", 15, "", "phrase 11 [url][/url]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AnnounceText(numberedPhrases(row.lines), row.word), row.want);
    }
}

TEST(Phrases, AnnounceTextFollowsAnEditedLine) {
    LineList list = numberedPhrases(15);
    list.Put(11, "Next:");
    EXPECT_EQ(AnnounceText(list, "w"), "Next: [url]w[/url]");
}

}  // namespace

#include "game/dictionary.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "data/linelist.h"
#include "data/text.h"
#include "tests/support/cp1251.h"

namespace {

TEST(Dictionary, FindsSpacedWordsIgnoringCaseAndFollowsEdits) {
    LineList list(cp(" кино инок \r\n лог \r\nкот слон  два слова \r\n"));
    Dictionary dict(list);
    struct Case {
        const char* word;
        bool found;
    } const cases[] = {
        {"кино", true},       {"ИНОК", true},
        {"лог", true},        {"кот", false} /* no space before */,
        {"слон", true},       {"два слова", true},
        {"два", true},        {"ин", false},
        {"инок кино", false}, {"", true} /* two spaces in a row */,
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(dict.contains(cp(c.word)), c.found);
    }
    list.Add(cp(" кот "));
    EXPECT_TRUE(dict.contains(cp("кот")));
    list.SetText("");
    EXPECT_FALSE(dict.contains(cp("кино")));
}

// The index must agree with the plain definition on any text: words met twice, words that
// differ only in case, and runs that begin with a line break, which the sizing leaves out, so
// that the table has to grow.
TEST(Dictionary, AgreesWithASearchOfTheText) {
    const std::string letters = cp("абвгдеёжяАБВЁЖЯ") + "xyzXYZ";
    const std::string separators[] = {" ", " ", " ", "  ", " \r\n", "\r\n", " \r\n "};
    std::mt19937 rng(7);
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    auto word = [&] {
        std::string w;
        for (std::size_t n = 1 + pick(4); n > 0; --n) {
            w += letters[pick(letters.size())];
        }
        return w;
    };
    struct Text {
        std::string content;
        std::vector<std::string> asked{"", "\r\n", "xyz xyz"};
    };
    std::vector<Text> texts;
    for (const std::size_t words : {0, 1, 30, 3000, 20000}) {
        Text& t = texts.emplace_back();
        for (std::size_t i = 0; i < words; ++i) {
            const std::string w = word();
            t.content += separators[pick(std::size(separators))] + w;
            if (i % 7 == 0) {
                t.asked.push_back(w);
            }
        }
        t.content += " ";
        for (int i = 0; i < 300; ++i) {
            t.asked.push_back(word());
        }
    }
    Text& breaks = texts.emplace_back();  // every run begins with a line break
    for (int i = 0; i < 2000; ++i) {
        breaks.content += " \r\nw" + std::to_string(i);
        breaks.asked.push_back("\r\nw" + std::to_string(i));
        breaks.asked.push_back("\r\nW" + std::to_string(i));
    }
    breaks.content += " ";
    for (const Text& t : texts) {
        SCOPED_TRACE(t.content.size());
        const LineList list(t.content);
        const Dictionary dict(list);
        const std::string upper = text::upper(list.Text());
        for (const std::string& w : t.asked) {
            ASSERT_EQ(dict.contains(w), text::contains(upper, " " + text::upper(w) + " "))
                << "\"" << w << "\"";
        }
    }
}

}  // namespace

// What a player's line becomes before the bot judges it.
#include <gtest/gtest.h>

#include "tests/support/cp1251.h"
#include "tools/hostcore/fold.h"

namespace {

using namespace hostcore;

// After 0x03 up to two digits are removed, and after a comma more digits only if one follows it:
// "123" keeps its 3, and "5,x" keeps ",x". Each other control byte, tab and 0x7F included, becomes
// one space. Words lowers the capitals and turns ё into е; Exact keeps the letters as they are.
TEST(FoldText, LettersFormattingAndControlBytes) {
    struct Case {
        const char* name;
        std::string in;  // Windows-1251
        Folding folding;
        std::string want;
    } cases[] = {
        {"capitals as the dictionary holds the words", cp("Икона"), Folding::Words, cp("икона")},
        {"ё and Ё count as е", cp("Ёлка ёж"), Folding::Words, cp("елка еж")},
        {"the code page's other letters and Latin", cp("ЎІЇЄҐЂ KOT"), Folding::Words,
         cp("ўіїєґђ kot")},
        {"bold, reset, reverse, italics, strike, underline go without a trace",
         "\x02" + cp("ко") + "\x0F\x16\x1D\x1E\x1F" + cp("т"), Folding::Words, cp("кот")},
        {"colour codes go with their digits",
         "\x03"
         "04,12" +
             cp("кот") + "\x03",
         Folding::Words, cp("кот")},
        {"a colour takes two digits at most",
         "\x03"
         "123",
         Folding::Words, "3"},
        {"a comma without a colour digit after it is text",
         "\x03"
         "5,x",
         Folding::Words, ",x"},
        {"other control bytes become spaces",
         std::string("a\x01"
                     "b\tc\x7F",
                     6),
         Folding::Words, "a b c "},
        {"exact text keeps the letters, not the control bytes", "\x02" + cp("Ёлка") + "\x01",
         Folding::Exact, cp("Ёлка") + " "},
    };
    // The same control-byte handling applies to both foldings.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(foldText(c.in, c.folding), c.want);
    }
}

}  // namespace

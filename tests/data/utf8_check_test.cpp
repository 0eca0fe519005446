/*
 * Checks looksLikeUtf8, which must say false for empty and pure-ASCII bytes, for Windows-1251 text
 * and for any malformed sequence, and true for valid UTF-8 with multi-byte letters. It also checks
 * conversionHint, a one-line message that names the file and gives an iconv command.
 */
#include "data/utf8_check.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/cp1251.h"

namespace {

TEST(LooksLikeUtf8, TellsUtf8TextFromWindows1251) {
    struct Row {
        const char* name;
        std::string bytes;
        bool utf8;
    };
    // Each malformed row breaks one rule: this UTF-8 source spells "кот" in six bytes, so its
    // first five end mid-letter; C0 80 is an overlong form, ED A0 80 a surrogate, F4 90 80 80 lies
    // past U+10FFFF, and 80 follows no lead byte.
    const Row rows[] = {
        {"empty", "", false},
        {"ASCII only, as either", " cat dog \r\n", false},
        {"Windows-1251 words", cp(" кот \r\n ёж \r\n Пётр — ЁЛКА \r\n"), false},
        {"UTF-8 words", " кот \r\n ёж \r\n", true},
        {"UTF-8 of three and four bytes", "€ 😀", true},
        {"cut off at the end", std::string("кот").substr(0, 5), false},
        {"overlong form", "\xC0\x80", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"continuation byte alone", "a\x80", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf8_check::looksLikeUtf8(row.bytes), row.utf8);
    }
}

TEST(ConversionHint, NamesTheFileAndTheCommand) {
    const std::string hint = utf8_check::conversionHint("slova.txt");
    EXPECT_EQ(hint.find("slova.txt looks like UTF-8"), 0u) << hint;
    EXPECT_NE(hint.find("iconv -f UTF-8 -t CP1251 'slova.txt'"), std::string::npos) << hint;
    // The hint must hold no newline, so it stays one line.
    EXPECT_EQ(hint.find('\n'), std::string::npos);
}

}  // namespace

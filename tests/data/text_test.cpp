/*
 * Checks the byte-wise case folding and search helpers of text against the Windows-1251 letters
 * listed in kLetters: upperChar on single bytes, upper on whole texts, hashIgnoringCase, the
 * one-based posOf and posOfIgnoringCase with their contains wrappers, and equalsIgnoringCase. The
 * upper-case tests walk kLetters to check that each listed letter maps to its capital. A 256-entry
 * mask built from the same table then checks that every other byte maps to itself.
 */
#include "data/text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// One run of letters whose capitals share a fixed offset: byte lower+k maps to upper+k for k from
// 0 to run-1, so in the Latin row 0x62 maps to 0x42.
struct CasePair {
    const char* name;
    unsigned char lower;
    unsigned char upper;
    int run;  // how many consecutive letters follow the same offset
};

// Every lower-case letter of Windows-1251 and its capital.
constexpr CasePair kLetters[] = {
    {"Latin a-z", 0x61, 0x41, 26},
    {"Cyrillic a-ya", 0xE0, 0xC0, 32},
    {"yo", 0xB8, 0xA8, 1},
    {"dje", 0x90, 0x80, 1},
    {"gje", 0x83, 0x81, 1},
    {"lje", 0x9A, 0x8A, 1},
    {"nje", 0x9C, 0x8C, 1},
    {"kje", 0x9D, 0x8D, 1},
    {"tshe", 0x9E, 0x8E, 1},
    {"dzhe", 0x9F, 0x8F, 1},
    {"short u", 0xA2, 0xA1, 1},
    {"je", 0xBC, 0xA3, 1},
    {"ghe with upturn", 0xB4, 0xA5, 1},
    {"Ukrainian ie", 0xBA, 0xAA, 1},
    {"yi", 0xBF, 0xAF, 1},
    {"Byelorussian-Ukrainian i", 0xB3, 0xB2, 1},
    {"dze", 0xBE, 0xBD, 1},
};

TEST(UpperCase, EveryLowerCaseLetterOfTheCodePageGoesToItsCapital) {
    for (const auto& row : kLetters) {
        SCOPED_TRACE(row.name);
        for (int k = 0; k < row.run; ++k) {
            // The sum is formed in int and only then narrowed to char, giving the same byte
            // upperChar is handed.
            const char lower = static_cast<char>(row.lower + k);
            const char upper = static_cast<char>(row.upper + k);
            EXPECT_EQ(text::upperChar(lower), upper) << "byte " << int(row.lower + k);
        }
    }
}

TEST(UpperCase, EveryOtherByteIsUnchanged) {
    // The braces value-initialise the array, so every byte starts as not lower case until the
    // table marks it.
    std::array<bool, 256> isLower{};
    for (const auto& row : kLetters) {
        for (int k = 0; k < row.run; ++k) {
            isLower[row.lower + k] = true;
        }
    }
    // All 256 byte values are checked, including zero and those above 0x7F, so a byte the table
    // leaves out must come back unchanged.
    for (int b = 0; b < 256; ++b) {
        if (!isLower[b]) {
            EXPECT_EQ(text::upperChar(static_cast<char>(b)), static_cast<char>(b)) << "byte " << b;
        }
    }
}

// The score table's players and the dictionary's words are found by this hash: a text and
// any of its case variants must land in the same place.
TEST(HashIgnoringCase, IsTheSameForEveryCaseOfATextAndTellsTextsApart) {
    for (const auto& row : kLetters) {
        SCOPED_TRACE(row.name);
        for (int k = 0; k < row.run; ++k) {
            const std::string lower(1, static_cast<char>(row.lower + k));
            const std::string upper(1, static_cast<char>(row.upper + k));
            // Surrounding the letter with "x"/"y" against "X"/"Y" also checks Latin folding at
            // both ends of a three-byte text.
            EXPECT_EQ(text::hashIgnoringCase("x" + lower + "y"),
                      text::hashIgnoringCase("X" + upper + "Y"));
        }
    }
    // "Ёжик" and "ёЖИК"; a text and one longer by a byte, or with two bytes swapped, differ.
    EXPECT_EQ(text::hashIgnoringCase("\xA8\xE6\xE8\xEA"),
              text::hashIgnoringCase("\xB8\xC6\xC8\xCA"));
    // Beyond matching across case, the hash must tell apart byte order, length, and a zero byte
    // against the empty text.
    EXPECT_NE(text::hashIgnoringCase("ab"), text::hashIgnoringCase("ba"));
    EXPECT_NE(text::hashIgnoringCase("ab"), text::hashIgnoringCase("ab "));
    // The zero byte counts as content: a one-byte text holding zero must not hash like the empty
    // text.
    EXPECT_NE(text::hashIgnoringCase(""), text::hashIgnoringCase(std::string(1, '\0')));
}

TEST(UpperCase, UpperConvertsEveryByteOfAText) {
    // "Кот ёж, dog!" -> "КОТ ЁЖ, DOG!"
    EXPECT_EQ(text::upper("\xCA\xEE\xF2 \xB8\xE6, dog!"), "\xCA\xCE\xD2 \xA8\xC6, DOG!");
    // The empty text gives the empty text.
    EXPECT_EQ(text::upper(""), "");
}

// pos and posIgnoringCase are one-based positions of the first match, exact and ignoring case; 0
// means not found.
struct SearchRow {
    const char* name;
    std::string haystack;
    std::string needle;
    std::size_t pos;
    std::size_t posIgnoringCase;
};

TEST(Search, PositionsCountFromOneAndAnEmptyNeedleIsNeverFound) {
    // In "xabcabc" the first "bc" starts at index 2, reported as 3; a later match is never
    // reported.
    const SearchRow rows[] = {
        {"at the start", "abcabc", "abc", 1, 1},
        {"first of two", "xabcabc", "bc", 3, 3},
        {"at the end", "abc", "c", 3, 3},
        {"absent", "abc", "d", 0, 0},
        {"needle longer than haystack", "ab", "abc", 0, 0},
        {"empty needle", "abc", "", 0, 0},
        {"empty needle in empty text", "", "", 0, 0},
        {"empty haystack", "", "a", 0, 0},
        {"Latin case differs", "Hello", "hELLO", 0, 1},
        // "кинОЛОГ" holds "олог" only ignoring case
        {"Cyrillic case differs", "\xEA\xE8\xED\xCE\xCB\xCE\xC3", "\xEE\xEB\xEE\xE3", 0, 4},
        // "ЁЛКА" holds "ёлк" only ignoring case
        {"yo case differs", "\xA8\xCB\xCA\xC0", "\xB8\xEB\xEA", 0, 1},
        // "є" and "Є" are one letter ignoring case, "е" is another
        {"other letters of the code page", "\xE5\xAA", "\xBA", 0, 2},
        {"bytes above 0x7F are not signs of anything", "\x80\xFF", "\xFF", 2, 2},
        {"zero byte is an ordinary byte", std::string("a\0b", 3), std::string("\0b", 2), 2, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The argument order differs: posOf and posOfIgnoringCase take the needle first, contains
        // and containsIgnoringCase take the haystack first.
        EXPECT_EQ(text::posOf(row.needle, row.haystack), row.pos);
        // Each contains wrapper must agree with its position search: true exactly when the
        // position is nonzero.
        EXPECT_EQ(text::contains(row.haystack, row.needle), row.pos != 0);
        EXPECT_EQ(text::posOfIgnoringCase(row.needle, row.haystack), row.posIgnoringCase);
        EXPECT_EQ(text::containsIgnoringCase(row.haystack, row.needle), row.posIgnoringCase != 0);
    }
}

TEST(Search, EqualsIgnoringCase) {
    struct Row {
        const char* name;
        std::string a;
        std::string b;
        bool equal;
    };
    const Row rows[] = {
        {"both empty", "", "", true},
        {"Latin", "Admin", "aDMIN", true},
        {"Cyrillic", "\xCF\xE5\xF2\xFF", "\xEF\xC5\xD2\xDF", true},  // "Петя" / "пЕТЯ"
        {"different lengths", "ab", "abc", false},
        {"different letters", "\xE5", "\xB8", false},  // "е" / "ё"
        {"digits are not letters", "1", "!", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each pair is checked both ways round, so the result must not depend on argument order.
        EXPECT_EQ(text::equalsIgnoringCase(row.a, row.b), row.equal);
        EXPECT_EQ(text::equalsIgnoringCase(row.b, row.a), row.equal);
    }
}

}  // namespace

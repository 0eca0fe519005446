/*
 * Tests the Windows-1251 conversion. Each defined byte must survive toUtf8 then fromUtf8, both
 * alone and all together, and known letters and signs must convert both ways. 0x98 must become the
 * replacement character, and UTF-8 that the code page cannot hold, or that is malformed, must make
 * fromUtf8 fail while fromUtf8Lossy writes '?' in its place.
 */
#include "data/encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The round trip skips this byte, since its replacement character has no byte to go back to.
constexpr unsigned char kUndefined = 0x98;

TEST(Encoding, EveryDefinedByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        if (b == kUndefined) {
            continue;
        }
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(encoding::fromUtf8(encoding::toUtf8(one)), std::optional<std::string>(one))
            << "byte " << b;
        all += one;
    }
    EXPECT_EQ(encoding::fromUtf8(encoding::toUtf8(all)), std::optional<std::string>(all));
}

TEST(Encoding, KnownCharacters) {
    struct Row {
        const char* name;
        std::string cp1251;
        std::string utf8;
    };
    const Row rows[] = {
        {"ASCII", "Hi!\r\n", "Hi!\r\n"},
        {"Cyrillic", "\xF1\xEB\xEE\xE2\xE0 \xA8\xC6", "слова ЁЖ"},
        {"other letters", "\x80\x90\xA5\xB4", "ЂђҐґ"},
        {"signs", "\x88\xB9\x96", "€№–"},
        {"empty", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(encoding::toUtf8(row.cp1251), row.utf8);
        EXPECT_EQ(encoding::fromUtf8(row.utf8), std::optional<std::string>(row.cp1251));
    }
}

TEST(Encoding, TheUndefinedByteBecomesTheReplacementCharacter) {
    EXPECT_EQ(encoding::toUtf8("a\x98z"), "a\xEF\xBF\xBDz");
}

TEST(Encoding, FromUtf8RefusesWhatTheCodePageCannotHold) {
    struct Row {
        const char* name;
        std::string utf8;
        std::string lossy;
    };
    const Row rows[] = {
        {"CJK", "a日b", "a?b"},
        {"Latin with accent", "é", "?"},
        {"four-byte character", "x\xF0\x9F\x98\x80", "x?"},
        {"stray continuation byte", "a\x80z", "a?z"},
        {"truncated sequence", "a\xD0", "a?"},
        {"lead byte without its continuation", "\xE2z\xD0\xB0", "?z\xE0"},
    };
    // The last row shows a lead byte cut short by an ASCII letter becoming one '?', with the
    // letter and the complete sequence after it kept.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(encoding::fromUtf8(row.utf8), std::nullopt);
        EXPECT_EQ(encoding::fromUtf8Lossy(row.utf8), row.lossy);
    }
}

}  // namespace

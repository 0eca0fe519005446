/*
 * Pins the integer conversion that UnpackInt builds its hex text for. strToInt takes leading
 * spaces (not tabs), one sign and a decimal or a $, x or 0x hexadecimal number, and throws
 * ConversionError for anything else. intToStr writes plain decimal from 64 bits, and saturatingAdd
 * clamps sums to the 32-bit range.
 */
#include "data/intconv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct StrToIntRow {
    const char* name;
    std::string text;
    std::optional<std::int32_t> want;  // nullopt: the conversion fails
};

TEST(StrToInt, FollowsEveryRuleOfTheIntegerConversion) {
    // Decimal must lie in the signed 32-bit range, while hexadecimal takes any 32 bits and wraps,
    // so $80000000 is the smallest value; leading zeros do not count toward the 32, and the sign
    // goes before the prefix.
    const StrToIntRow rows[] = {
        {"zero", "0", 0},
        {"decimal", "123", 123},
        {"leading zeros", "007", 7},
        {"leading spaces skipped", "   42", 42},
        {"plus sign", "+7", 7},
        {"minus sign", "-7", -7},
        {"spaces then sign", "  -15", -15},
        {"largest decimal", "2147483647", kMax},
        {"smallest decimal", "-2147483648", kMin},
        {"dollar hex", "$1F", 31},
        {"lower-case hex digits", "$ff", 255},
        {"x hex", "x10", 16},
        {"X hex", "X10", 16},
        {"0x hex", "0x10", 16},
        {"0X hex", "0X1a", 26},
        {"negative hex", "-$10", -16},
        {"spaces, sign and prefix", "  +0x10", 16},
        {"hex with leading zeros beyond eight digits", "$0000000000FF", 255},
        {"largest positive hex", "$7FFFFFFF", kMax},
        {"hex 80000000 wraps to negative", "$80000000", kMin},
        {"hex FFFFFFFF wraps to -1", "$FFFFFFFF", -1},

        {"empty", "", std::nullopt},
        {"spaces alone", "   ", std::nullopt},
        {"plus alone", "+", std::nullopt},
        {"minus alone", " -", std::nullopt},
        {"dollar alone", "$", std::nullopt},
        {"x alone", "x", std::nullopt},
        {"0x alone", "0x", std::nullopt},
        {"sign and prefix alone", "-$", std::nullopt},
        {"trailing space", "12 ", std::nullopt},
        {"trailing letter", "12a", std::nullopt},
        {"space inside", "1 2", std::nullopt},
        {"space after sign", "- 1", std::nullopt},
        {"two signs", "--1", std::nullopt},
        {"sign after prefix", "$-1", std::nullopt},
        {"tab is not a space", "\t5", std::nullopt},
        {"decimal point", "1.5", std::nullopt},
        {"hex digit in decimal", "1F", std::nullopt},
        {"letter beyond f in hex", "$1G", std::nullopt},
        {"decimal above the range", "2147483648", std::nullopt},
        {"decimal below the range", "-2147483649", std::nullopt},
        {"decimal far above the range", "99999999999999999999999", std::nullopt},
        {"hex wider than 32 bits", "$100000000", std::nullopt},
        {"0x hex wider than 32 bits", "0x1FFFFFFFF", std::nullopt},
        {"Cyrillic letters", "\xEF\xFF\xF2\xFC", std::nullopt},  // "пять"
    };
    for (const auto& row : rows) {
        // The trace quotes the text, so leading and trailing spaces are visible.
        SCOPED_TRACE(std::string(row.name) + ": '" + row.text + "'");
        if (row.want) {
            EXPECT_EQ(strToInt(row.text), *row.want);
            continue;
        }
        // A row without a value must throw; reaching ADD_FAILURE means the text was accepted.
        try {
            const std::int32_t got = strToInt(row.text);
            ADD_FAILURE() << "converted to " << got;
        } catch (const ConversionError& e) {
            // The message quotes the text exactly as given, spaces and sign included.
            EXPECT_EQ(std::string(e.what()), "'" + row.text + "' is not a valid integer value");
        }
    }
}

TEST(IntToStr, PlainDecimalWithMinusForNegatives) {
    struct Row {
        std::int64_t n;
        const char* want;
    };
    // kMax + 1 is formed in 64 bits, which intToStr takes, so it prints past the 32-bit range.
    const Row rows[] = {
        {0, "0"},
        {42, "42"},
        {-42, "-42"},
        {kMax, "2147483647"},
        {kMin, "-2147483648"},
        {std::int64_t{kMax} + 1, "2147483648"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(intToStr(row.n), row.want);
    }
}

TEST(SaturatingAdd, ClampsToTheIntegerRange) {
    EXPECT_EQ(saturatingAdd(2, -5), -3);
    EXPECT_EQ(saturatingAdd(kMax, 1), kMax);
    EXPECT_EQ(saturatingAdd(kMin, -1), kMin);
    // kMax plus kMin is -1, inside the range, so no clamping happens even though both operands sit
    // at the limits.
    EXPECT_EQ(saturatingAdd(kMax, kMin), -1);
}

}  // namespace

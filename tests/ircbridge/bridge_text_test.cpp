// What happens to text on its way between IRC and the bot's fixed fields.
#include <gtest/gtest.h>

#include "data/encoding.h"
#include "tests/support/cp1251.h"
#include "tools/ircbridge/bridge_text.h"

namespace {

using namespace bridge;

// Builds n copies of s back to back; each Cyrillic letter adds two bytes of UTF-8, which the split
// cases below count on.
std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// Each case converts UTF-8 to the bot's single-byte code page and only then caps it at max bytes,
// so 300 letters keep 255 of them.
TEST(BridgeText, ToTheBot) {
    struct Case {
        const char* name;
        std::string utf8;
        std::size_t max;
        std::string want;
    } cases[] = {
        {"Cyrillic converts", "слово", kMaxText, cp("слово")},
        {"characters the code page lacks become ?", "кот 😀 ✓ ok", kMaxText, cp("кот ? ? ok")},
        {"broken UTF-8 becomes ?", "a\xD0", kMaxText, "a?"},
        {"cut to the field after conversion", repeat("я", 300), kMaxText, cp(repeat("я", 255))},
        {"nick cut to 28 bytes", repeat("Щ", 40), kMaxNick, cp(repeat("Щ", 28))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toBot(c.utf8, c.max), c.want);
    }
}

// CR, LF and zero bytes each become one space, so a bot field cannot split a relayed line into two
// IRC commands; markup such as [url] passes unchanged.
TEST(BridgeText, FromTheBotLineEndsAndZerosBecomeSpaces) {
    EXPECT_EQ(fromBot(cp("а\rб\nв") + std::string(1, '\0') + cp("г")), "а б в г");
    EXPECT_EQ(fromBot(cp("Слово: [url]кот[/url]")), "Слово: [url]кот[/url]");
}

TEST(BridgeText, SplitsBetweenCharactersWithinTheBudget) {
    // At budget 441 the first piece takes 220 letters (440 bytes), since a 221st would need 442,
    // leaving 35; "один два" would take 15 bytes at budget 13, so the cut falls at the space after
    // "один".
    const std::string cyrillic255 = fromBot(cp(repeat("ж", 255)));  // 510 bytes of UTF-8
    struct Case {
        const char* name;
        std::string text;
        std::size_t budget;
        std::vector<std::string> want;
    } cases[] = {
        {"fits", "короткая строка", 400, {"короткая строка"}},
        {"255 Cyrillic bytes need two parts, cut between characters",
         cyrillic255,
         441,
         {repeat("ж", 220), repeat("ж", 35)}},
        {"an odd budget never cuts a character", "жжж", 5, {"жж", "ж"}},
        {"at the last space when there is one", "один два три", 13, {"один", "два три"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = splitText(c.text, c.budget);
        EXPECT_EQ(pieces, c.want);
        // Each piece must fit the budget and still decode as UTF-8, which fails if a cut split a
        // character.
        for (const auto& p : pieces) {
            EXPECT_LE(p.size(), c.budget);
            EXPECT_TRUE(encoding::fromUtf8(p).has_value()) << "cut inside a character";
        }
    }
}

// The budget is what remains of 512 bytes after the colon, prefix, command, target, " :" and CRLF,
// so text of exactly that size fills the line.
TEST(BridgeText, BudgetLeavesRoomForThePrefixTheServerAdds) {
    const std::string prefix = "Bukvomes!~bukvomes@127.0.0.1";
    const std::size_t budget = textBudget(prefix, "PRIVMSG", "#слова");
    const std::string text(budget, 'x');
    EXPECT_EQ((":" + prefix + " PRIVMSG #слова :" + text + "\r\n").size(), 512u);
}

TEST(BridgeText, UserAddressIsStableShortAndNeverTheBots) {
    const std::string a = userAddress("~wa", "127.0.0.7", "10.0.0.1");
    EXPECT_EQ(a, userAddress("~WA", "127.0.0.7", "10.0.0.1")) << "hosts compare without case";
    EXPECT_NE(a, userAddress("~wb", "127.0.0.7", "10.0.0.1"));
    EXPECT_GE(a.size(), 1u);
    EXPECT_LE(a.size(), kMaxAddress);
    // Whatever address a user's mask gives, the bot's own address is moved off it.
    EXPECT_NE(userAddress("~wa", "127.0.0.7", a), a);
}

}  // namespace

// What happens to text on its way between a network and the bot's fixed fields.
#include <gtest/gtest.h>

#include "data/encoding.h"
#include "tests/support/cp1251.h"
#include "tools/hostcore/bot_packets.h"
#include "tools/hostcore/host_text.h"
#include "tools/hostcore/user_address.h"

namespace {

using namespace hostcore;

// Joins n copies of s, so long inputs of multi-byte letters stay readable in the table.
std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// toBot converts to the code page first and cuts afterwards. So 300 "я", 600 bytes of UTF-8,
// become 255 one-byte letters, and a 40-letter nick becomes 28.
TEST(HostText, ToTheBot) {
    struct Case {
        const char* name;
        std::string utf8;
        std::size_t max;
        std::string want;
    } cases[] = {
        {"Cyrillic converts", "слово", kMaxText, cp("слово")},
        {"characters the code page lacks become ?", "кот 😀 ✓ ok", kMaxText, cp("кот ? ? ok")},
        {"broken UTF-8 becomes ?", "a\xD0", kMaxText, "a?"},
        {"no zero byte", std::string("a\0b", 3), kMaxText, "a?b"},
        {"cut to the field after conversion", repeat("я", 300), kMaxText, cp(repeat("я", 255))},
        {"nick cut to 28 bytes", repeat("Щ", 40), kMaxNick, cp(repeat("Щ", 28))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toBot(c.utf8, c.max), c.want);
    }
}

// The bot starts its answers with the nick: a nick starting with 0x01 would make the answer
// a CTCP request to the whole channel.
TEST(HostText, ControlBytesInANickBecomeQuestionMarks) {
    // The explicit length of 10 keeps the zero byte inside the string; 0x01, 0x7F and the zero
    // byte each become "?".
    EXPECT_EQ(cleanNick(std::string("\x01"
                                    "ACTION\x7F\0x",
                                    10)),
              "?ACTION??x");
    EXPECT_EQ(cleanNick(cp("Аня")), cp("Аня"));
}

TEST(HostText, FromTheBotLineEndsAndZerosBecomeSpaces) {
    // Code-page text comes back as UTF-8, with CR, LF and zero bytes turned into spaces and markup
    // left as it was.
    EXPECT_EQ(fromBot(cp("а\rб\nв") + std::string(1, '\0') + cp("г")), "а б в г");
    EXPECT_EQ(fromBot(cp("Слово: [url]кот[/url]")), "Слово: [url]кот[/url]");
}

TEST(HostText, SplitsBetweenCharactersWithinTheBudget) {
    // 255 letters of two bytes each. With a budget of 441, the first part takes 220 letters (440
    // bytes), because a 221st would need 442.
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
        // Every piece must fit its budget and decode as whole UTF-8.
        for (const auto& p : pieces) {
            EXPECT_LE(p.size(), c.budget);
            EXPECT_TRUE(encoding::fromUtf8(p).has_value()) << "cut inside a character";
        }
    }
}

TEST(UserAddress, IsStableShortAndNeverTheBots) {
    const std::string a = userAddress("~wa@127.0.0.7", "10.0.0.1");
    // The exact address is pinned, so the same identity keeps the same address from one run to the
    // next.
    EXPECT_EQ(a, "10.155.222.251") << "players keep the addresses they had";
    EXPECT_EQ(a, userAddress("~WA@127.0.0.7", "10.0.0.1")) << "compared without case";
    EXPECT_NE(a, userAddress("~wb@127.0.0.7", "10.0.0.1"));
    EXPECT_LE(a.size(), kMaxAddress);
    // Whatever address an identity gives, the bot's own address is moved off it.
    EXPECT_NE(userAddress("~wa@127.0.0.7", a), a);
}

// A channel packet reads as a say, and a typed packet with kTopicType reads as a topic. A trailing
// byte or any other type gives nothing.
TEST(BotPackets, ReadsTheBotsPostsAndEchoesThemWhole) {
    EXPECT_EQ(decodeBotPost(ChannelPacket(cp("слова"), cp("кот"))),
              (BotPost{BotPost::Kind::Say, cp("слова"), cp("кот")}));
    EXPECT_EQ(decodeBotPost(TypedPacket(cp("слова"), cp("тема"), kTopicType)),
              (BotPost{BotPost::Kind::Topic, cp("слова"), cp("тема")}));
    EXPECT_FALSE(decodeBotPost(ChannelPacket("c", "t") + "x"));
    EXPECT_FALSE(decodeBotPost(TypedPacket("c", "t", 51)));
    const BotPost say{BotPost::Kind::Say, cp("слова"), cp("Следующее слово: [url]кот[/url]")};
    // The echo packet reads back as a chat message from the given nick and address, with channel
    // and text unchanged.
    EXPECT_EQ(extractChatMessage(echoPacket(say, "Bukvomes", "10.0.0.1")),
              (ChatMessage{"Bukvomes", "10.0.0.1", say.channel, say.text}));
    // A [url]…[/url] pair announces a word; the same tags in reverse order do not.
    EXPECT_TRUE(announcesWord(say.text));
    EXPECT_FALSE(announcesWord(cp("[/url] [url]")));
}

}  // namespace

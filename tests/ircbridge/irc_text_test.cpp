// The bot's posts as IRC shows them, within the line the server relays.
#include <gtest/gtest.h>

#include "tools/ircbridge/irc_text.h"

namespace {

using namespace bridge;

// Checks how the bot's text is fitted and formatted for IRC: the byte budget left for text inside
// the line the server relays, and the turning of link markup into bold with the CTCP byte
// neutralised.
TEST(IrcText, BudgetLeavesRoomForThePrefixTheServerAdds) {
    const std::string prefix = "Bukvomes!~bukvomes@127.0.0.1";
    const std::size_t budget = textBudget(prefix, "PRIVMSG", "#слова");
    const std::string text(budget, 'x');
    // Worked numbers: ':' is 1 byte, the prefix 28, ' PRIVMSG ' 9, the channel 11 bytes of UTF-8,
    // ' :' 2 and CRLF 2, which makes 53. The budget is therefore 459, and the line fills exactly
    // 512.
    EXPECT_EQ((":" + prefix + " PRIVMSG #слова :" + text + "\r\n").size(), 512u);
    // A prefix longer than the whole line leaves no room, and the budget stops at zero.
    EXPECT_EQ(textBudget(std::string(600, 'h'), "PRIVMSG", "#c"), 0u);
}

// The literals are split because a hex escape takes every hex digit after it, so '\x02a' or
// '\x01A' would be read as one character.
TEST(IrcText, TheWordInBoldAndNoCtcp) {
    struct Case {
        const char* name;
        std::string in;
        std::string want;
    } cases[] = {
        {"a given word in bold", "Следующее слово: [url]кот[/url]", "Следующее слово: \x02кот\x02"},
        {"every one of them", "[url]a[/url] и [url]b[/url]",
         "\x02"
         "a\x02 и \x02"
         "b\x02"},
        {"markup without its end stays", "[url]кот", "[url]кот"},
        {"0x01 never starts a CTCP",
         "\x01"
         "ACTION x\x01",
         "?ACTION x?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ircShow(c.in), c.want);
    }
}

}  // namespace

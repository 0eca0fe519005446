// The line parser and builder against lines as real servers send them.
#include <gtest/gtest.h>

#include "tools/ircbridge/irc_message.h"

namespace {

using irc::Message;

// Checks the IRC line parser, prefix splitter, line splitter, line builder, log redaction and name
// comparison against lines shaped the way servers send them. Parse cases pair a raw line with the
// whole Message it must equal. Build cases go the other way and then feed the built line back to
// the parser, so builder and parser must agree on how many parameters a line carries.
struct ParseCase {
    const char* name;
    const char* line;
    Message want;
};

// Each case covers one shape. A trailing after ':' keeps its inner spaces and colons, repeated
// spaces between middles count as one, leading tags are dropped, and the command comes out
// upper-cased, as 'notice' becomes 'NOTICE'.
TEST(IrcParse, ServerLines) {
    const ParseCase cases[] = {
        {"numeric with own nick and mask in the trailing",
         ":irc.test.local 001 Bukvomes :Welcome to the Internet Relay Network "
         "Bukvomes!~b@127.0.0.1",
         {"irc.test.local",
          "001",
          {"Bukvomes", "Welcome to the Internet Relay Network Bukvomes!~b@127.0.0.1"}}},
        {"nick in use before registration",
         ":irc.test.local 433 * alice :Nickname already in use",
         {"irc.test.local", "433", {"*", "alice", "Nickname already in use"}}},
        {"privmsg with full prefix, spaces and colons in the text",
         ":bob!~u@127.0.0.7 PRIVMSG #test :hello: there  :)",
         {"bob!~u@127.0.0.7", "PRIVMSG", {"#test", "hello: there  :)"}}},
        {"ping without prefix", "PING :irc.test.local", {"", "PING", {"irc.test.local"}}},
        {"lower-case command, prefix without user or host",
         ":srv notice * :*** Looking up",
         {"srv", "NOTICE", {"*", "*** Looking up"}}},
        {"prefix with host only", ":nick@host JOIN #c", {"nick@host", "JOIN", {"#c"}}},
        {"empty trailing", ":a!b@c TOPIC #c :", {"a!b@c", "TOPIC", {"#c", ""}}},
        {"last parameter as a middle", ":srv 324 n #c +", {"srv", "324", {"n", "#c", "+"}}},
        {"last parameter as a trailing", ":srv 324 n #c :+nt", {"srv", "324", {"n", "#c", "+nt"}}},
        {"repeated spaces",
         ":srv   353  n =  #c :@alice bob",
         {"srv", "353", {"n", "=", "#c", "@alice bob"}}},
        {"tags are skipped",
         "@time=2024-01-01T00:00:00Z;account=x :a!b@c PRIVMSG #c :hi",
         {"a!b@c", "PRIVMSG", {"#c", "hi"}}},
        {"cap list with more to come",
         ":irc.test CAP * LS * :multi-prefix sasl=PLAIN",
         {"irc.test", "CAP", {"*", "LS", "*", "multi-prefix sasl=PLAIN"}}},
        {"sasl challenge", "AUTHENTICATE +", {"", "AUTHENTICATE", {"+"}}},
        {"kick with reason",
         ":op!o@h KICK #c Bukvomes :go away",
         {"op!o@h", "KICK", {"#c", "Bukvomes", "go away"}}},
        {"utf-8 channel",
         ":Bukvomes!~b@127.0.0.1 JOIN :#слова",
         {"Bukvomes!~b@127.0.0.1", "JOIN", {"#слова"}}},
    };
    for (const auto& c : cases) {
        // Every case runs the same assertions, so this names the failing one in gtest's output.
        SCOPED_TRACE(c.name);
        const auto got = irc::parse(c.line);
        // This is ASSERT rather than EXPECT because the next line dereferences the optional, and
        // dereferencing an empty one is undefined.
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.want);
    }
    // These lines have no usable command and must give no message: blanks, a prefix alone, tags
    // alone, a trailing where the command should be, and a command word with a '#' in it.
    for (const char* empty : {"", "   ", ":prefix.only", "@tag=1", ":c :x", "PRIVMSG# #c :x"}) {
        EXPECT_FALSE(irc::parse(empty).has_value()) << '"' << empty << '"';
    }
}

TEST(IrcParse, PrefixParts) {
    // A prefix without '!' leaves the user empty, so 'n@h' gives nick n and host h. A prefix with
    // neither '!' nor '@' is all nick, as a server name is.
    EXPECT_EQ(irc::splitPrefix("bob!~u@127.0.0.7"), (irc::Source{"bob", "~u", "127.0.0.7"}));
    EXPECT_EQ(irc::splitPrefix("irc.test.local"), (irc::Source{"irc.test.local", "", ""}));
    EXPECT_EQ(irc::splitPrefix("n@h"), (irc::Source{"n", "", "h"}));
}

TEST(IrcParse, SplitsOnLineFeedAndDropsCarriageReturns) {
    irc::LineSplitter s;
    // Only complete lines come back. The trailing 'PING' is held until the next feed ends it.
    EXPECT_EQ(s.feed("PING :a\r\nPING"), (std::vector<std::string>{"PING :a"}));
    // A bare LF also ends a line, and a CR anywhere is dropped instead of splitting, so 'X\rY'
    // joins into 'XY'.
    EXPECT_EQ(s.feed(" :b\nX\rY\r\n"), (std::vector<std::string>{"PING :b", "XY"}));
    // Nothing stays buffered once the last feed ends on a line feed.
    EXPECT_EQ(s.pending(), 0u);
}

// The last case's string is ten bytes: 'a', CR, LF, 'QUIT', NUL, 'b' and the literal's own final
// NUL, since the explicit length keeps embedded zeros. With all of them stripped, 'aQUITb' has no
// space and goes out as a middle without a colon.
TEST(IrcBuild, Lines) {
    struct Case {
        const char* name;
        std::string command;
        std::vector<std::string> params;
        std::string want;
    } cases[] = {
        {"plain", "NICK", {"Bukvomes"}, "NICK Bukvomes"},
        {"trailing with spaces", "USER", {"u", "0", "*", "Real Name"}, "USER u 0 * :Real Name"},
        {"trailing starting with a colon", "PRIVMSG", {"#c", ":)"}, "PRIVMSG #c ::)"},
        {"empty trailing", "TOPIC", {"#c", ""}, "TOPIC #c :"},
        {"no parameters", "QUIT", {}, "QUIT"},
        {"CR, LF and NUL never reach the wire",
         "PRIVMSG",
         {"#c", std::string("a\r\nQUIT\0b", 10)},
         "PRIVMSG #c aQUITb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(irc::build(c.command, c.params), c.want);
        // This is a round trip. Parsing the built line must give back as many parameters as went
        // in, so a trailing with spaces stays one parameter.
        EXPECT_EQ(irc::parse(c.want)->params.size(), c.params.size());
    }
}

// Masking depends on the command. PASS hides all its parameters, AUTHENTICATE hides a payload but
// keeps PLAIN, and JOIN keeps the channel but hides the key. A PRIVMSG whose text merely contains
// PASS is left alone.
TEST(IrcBuild, SecretsAreMaskedForTheLog) {
    EXPECT_EQ(irc::redacted("PASS :hunter2 x"), "PASS ****");
    EXPECT_EQ(irc::redacted("AUTHENTICATE Ym90YWNjdA=="), "AUTHENTICATE ****");
    EXPECT_EQ(irc::redacted("AUTHENTICATE PLAIN"), "AUTHENTICATE PLAIN");
    EXPECT_EQ(irc::redacted("JOIN #c key"), "JOIN #c ****");
    EXPECT_EQ(irc::redacted("PRIVMSG #c :PASS word"), "PRIVMSG #c :PASS word");
}

TEST(IrcNames, CompareUnderTheServersCaseMapping) {
    // Under the RFC 1459 case mapping, '[' and ']' are the upper-case forms of '{' and '}', so
    // these two channel names match. A trailing underscore still makes a different nick.
    EXPECT_TRUE(irc::sameName("#CR[]", "#cr{}"));
    EXPECT_TRUE(irc::sameName("Bukvomes", "BUKVOMES"));
    EXPECT_FALSE(irc::sameName("Bukvomes", "Bukvomes_"));
}

}  // namespace

// A bridge's chat host on a driven clock: players' lines to the bot, the echo, holding while
// away, and what the log says when the channel cannot keep up.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/packet.h"
#include "tests/support/cp1251.h"
#include "tools/hostcore/chat_host.h"
#include "tools/hostcore/user_address.h"

namespace {

using namespace hostcore;
using namespace std::chrono_literals;
using Presence = ChatHost::Presence;

// One object stands in for all four links the host is given and records, in order, what reaches
// each one. A test can then read the wire, the bot's datagrams and the log side by side. bytes is
// the room a message has, and a test may change it between calls.
struct Fakes : MessageFormat, NetworkLink, BotLink, LogSink {
    std::vector<std::string> wire;
    std::vector<std::string> bot;
    std::vector<std::string> logs;
    std::size_t bytes = 100;

    // The angle brackets mark where each shown post begins and ends, so a merged message reads as
    // "<p3> <p4>" on the wire.
    std::string show(std::string_view utf8, PostKind) const override {
        return "<" + std::string(utf8) + ">";
    }
    // A message holds at most 99 posts, with one space between them, so in these tests only bytes
    // decides how much is merged.
    MessageRoom room(PostKind) const override { return {bytes, 99, " "}; }
    void writeProtocol(const std::string& line) override { wire.push_back(line); }
    // The kind is written into the line, so one string comparison checks kind and text together.
    void writeMessage(const Message& m) override {
        wire.push_back((m.kind == PostKind::Topic ? "topic " : "say ") + m.text);
    }
    void sendToBot(const std::string& d) override { bot.push_back(d); }
    void log(const std::string& line) override { logs.push_back(line); }

    // Counts every log line that contains part. A test can then demand a report exactly once,
    // however many other lines the host writes.
    std::size_t logged(std::string_view part) const {
        return static_cast<std::size_t>(std::count_if(logs.begin(), logs.end(), [&](const auto& l) {
            return l.find(part) != std::string::npos;
        }));
    }
};

class ChatHostTest : public ::testing::Test {
protected:
    // Builds a fresh host on each call, so every call starts with nothing queued and nobody
    // present. In limits, the first bound holds while in the channel and the second while away, as
    // the away log's "the last 5" and the 10-post test below show.
    void make(Folding folding = Folding::Words, DeliveryLimits limits = {2000, 5, 20ms}) {
        HostConfig c;
        c.botChannel = cp("слова");
        c.folding = folding;
        c.pacing = {1, 1000ms, 16};
        c.limits = limits;
        c.place = "#слова";
        // The same fakes object serves as the format, the network, the bot and the log.
        host = std::make_unique<ChatHost>(c, f, f, f, f);
        host->setBotNick("Bukvomes");
    }
    // The text is converted to the code page before it is packed, because the bot's own datagrams
    // carry it that way.
    void say(const std::string& utf8, Millis at) {
        host->botDatagram(ChannelPacket(cp("слова"), cp(utf8)), at);
    }

    // f is declared before host, so host is destroyed before the fakes it was given.
    Fakes f;
    std::unique_ptr<ChatHost> host;
};

TEST_F(ChatHostTest, APlayersLineReachesTheBotFoldedWithItsOwnAddress) {
    // In the table, nick and text are UTF-8 while want is in the code page. The address comes from
    // the identity together with the bot's own 10.0.0.1. In the third case, the 41-byte nick
    // becomes "?" plus 27 n, 28 bytes in all, and the 300 x are cut to 255. In the fourth, the 250
    // formatting bytes would fill the text field if they were counted before being removed.
    struct Case {
        const char* name;
        Folding folding;
        std::string nick, identity, text;
        std::optional<ChatMessage> want;
    } cases[] = {
        {"folded as the dictionary holds words", Folding::Words, "Аня", "~a@h", "\x02Ёлка\x02",
         ChatMessage{cp("Аня"), userAddress("~a@h", "10.0.0.1"), cp("слова"), cp("елка")}},
        {"exact text keeps the letters", Folding::Exact, "Аня", "~a@h", "Ёлка",
         ChatMessage{cp("Аня"), userAddress("~a@h", "10.0.0.1"), cp("слова"), cp("Ёлка")}},
        {"control bytes in a nick become ?, the fields are cut", Folding::Words,
         "\x01" + std::string(40, 'n'), "~a@h",
         std::string(300, 'x') + "\x03"
                                 "4y",
         ChatMessage{"?" + std::string(27, 'n'), userAddress("~a@h", "10.0.0.1"), cp("слова"),
                     std::string(255, 'x')}},
        {"formatting is cut out before the text is cut", Folding::Words, "a", "i",
         std::string(250, '\x02') + "кот",
         ChatMessage{"a", userAddress("i", "10.0.0.1"), cp("слова"), cp("кот")}},
        {"no nick: never reaches the bot", Folding::Words, "", "~a@h", "кот", std::nullopt},
        {"nothing left of the text", Folding::Words, "a", "i", "\x02\x0F", std::nullopt},
    };
    // Each case clears the bot's record and builds its own host, so no line from an earlier case
    // is counted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.bot.clear();
        make(c.folding);
        host->playerSaid(c.nick, c.identity, c.text);
        // A case without want must leave the bot with no datagram at all.
        if (!c.want) {
            EXPECT_TRUE(f.bot.empty());
            continue;
        }
        ASSERT_EQ(f.bot.size(), 1u);
        EXPECT_EQ(f.bot[0], channelMessagePacket(*c.want)) << "a packet every reading gets right";
    }
}

// The bot tells its own posts from play by the echo, and its idle count depends on it: it
// comes at once and byte for byte, markup kept, even while the line waits for the network.
TEST_F(ChatHostTest, EchoesEverySayPacketWholeAndAtOnce) {
    make();
    // The CR LF, the markup and the 30 bytes after it must all reach the bot unchanged in the
    // echo.
    const std::string text = cp("Следующее слово: [url]кот[/url]\r\n") + std::string(30, 'x');
    // No presence has been set yet, so the line waits for the network while its echo goes out at
    // once.
    host->botDatagram(ChannelPacket(cp("слова"), text), 0ms);
    ASSERT_EQ(f.bot.size(), 1u);
    EXPECT_EQ(f.bot[0], channelMessagePacket({"Bukvomes", "10.0.0.1", cp("слова"), text}));
    EXPECT_TRUE(f.wire.empty());
    // Neither topic is echoed, and the empty one must never reach the wire either.
    host->botDatagram(TypedPacket(cp("слова"), cp("тема"), kTopicType), 0ms);
    host->botDatagram(TypedPacket(cp("слова"), "", kTopicType), 0ms);
    EXPECT_EQ(f.bot.size(), 1u) << "a topic is not echoed";
    host->setPresence(Presence::Present, 1s);
    host->tick(2s);
    ASSERT_EQ(f.wire.size(), 2u);
    // rfind at position 0 checks only a prefix, so this check ignores how the rest of the line is
    // shown.
    EXPECT_EQ(f.wire[0].rfind("say <Следующее слово: [url]кот[/url]", 0), 0u) << f.wire[0];
    EXPECT_EQ(f.wire[1], "topic <тема>") << "no empty topic, ever";
}

TEST_F(ChatHostTest, DropsPacketsForOtherChannelsAndOfOtherTypes) {
    make();
    host->setPresence(Presence::Present, 0ms);
    // A channel the host does not serve is logged once and produces neither an echo nor a wire
    // line.
    host->botDatagram(ChannelPacket(cp("другой"), cp("привет")), 0ms);
    // A datagram that decodes as neither a say nor a topic is logged and dropped.
    host->botDatagram(PackInt(7) + "junk", 0ms);
    EXPECT_TRUE(f.wire.empty());
    EXPECT_TRUE(f.bot.empty());
    EXPECT_EQ(f.logged("does not serve"), 1u);
    EXPECT_EQ(f.logged("no say or topic packet"), 1u);
}

TEST_F(ChatHostTest, HoldsTheLatestPostsWhileAwayAndSendsThemOnReturn) {
    make();
    // Connected but not in the channel, so posts are held rather than sent.
    host->setPresence(Presence::Connected, 0ms);
    // Eight posts, one second apart; the away bound of 5 keeps p3 to p7.
    for (int i = 0; i < 8; ++i) {
        say("p" + std::to_string(i), Millis(1000 * i));
    }
    EXPECT_EQ(f.bot.size(), 8u) << "the echo does not wait for the network";
    EXPECT_TRUE(f.wire.empty());
    // The holding is reported once, not once for each post.
    EXPECT_EQ(f.logged("not in #слова: holding the bot's lines (the last 5) until it is joined "
                       "again"),
              1u);
    // On joining, the five held posts go out as one message, because the 100-byte room fits them
    // all.
    host->setPresence(Presence::Present, 10s);
    EXPECT_EQ(f.logged("sending 5 line(s) held while away (3 older ones were dropped)"), 1u);
    EXPECT_EQ(f.wire, (std::vector<std::string>{"say <p3> <p4> <p5> <p6> <p7>"}));
}

// While the channel is there, nothing is lost up to the bound; past it, one line counts what
// was dropped, and only once a minute while it goes on.
TEST_F(ChatHostTest, TellsOnceAMinuteHowManyPostsTheBoundDropped) {
    make(Folding::Words, {10, 5, 20ms});
    host->setPresence(Presence::Present, 0ms);
    // "<p0>" is exactly 4 bytes, so no two posts can share a message.
    f.bytes = 4;  // one post a line
    // 40 posts, 100 ms apart, with a tick after each. The expected 26 equals the 40 posts, less
    // the 10 the bound keeps, less the four messages paced out by 3.9 s at one a second.
    for (int i = 0; i < 40; ++i) {
        say("p" + std::to_string(i % 10), Millis(100 * i));
        host->tick(Millis(100 * i));
    }
    EXPECT_EQ(f.logged("dropped"), 0u) << "counted first, told when it is over or a minute on";
    // One minute after the flood began, the whole count is reported in a single line.
    host->tick(62s);
    EXPECT_EQ(f.logged("the channel cannot keep up with the bot: dropped the 26 oldest of its "
                       "posts (neither words nor topics) while more than 10 waited"),
              1u);
    // Twelve more posts at once go past the bound of 10 again, so more drops are counted.
    for (int i = 0; i < 12; ++i) {
        say("q", 63s);
    }
    // This is only 8 s after the last report, so the new count is held back.
    host->tick(70s);
    EXPECT_EQ(f.logged("dropped the"), 1u) << "at most once a minute";
    // More than a minute has passed since 62 s, so the second report is written.
    host->tick(123s);
    EXPECT_EQ(f.logged("dropped the"), 2u);
}

}  // namespace

// The bridge between the bot's packets and the channel: echo, conversion, splitting, flood
// control and the queue while IRC is away, on a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/packet.h"
#include "tests/support/cp1251.h"
#include "tools/ircbridge/bridge.h"
#include "tools/ircbridge/bridge_text.h"

namespace {

using namespace bridge;
using namespace std::chrono_literals;

struct Io : BridgeIo {
    std::vector<std::string> irc;
    std::vector<std::string> bot;
    std::vector<std::string> logs;
    std::vector<std::string> drops;

    void writeIrc(const std::string& line) override { irc.push_back(line); }
    void sendToBot(const std::string& d) override { bot.push_back(d); }
    void dropConnection(const std::string& why) override { drops.push_back(why); }
    void log(const std::string& line) override { logs.push_back(line); }

    std::vector<std::string> takeIrc() { return std::exchange(irc, {}); }
    std::size_t logged(std::string_view part) const {
        return static_cast<std::size_t>(
            std::count_if(logs.begin(), logs.end(),
                          [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
};

const std::string kPrefix = "Bukvomes!~bukvomes@127.0.0.1";

class BridgeTest : public ::testing::Test {
protected:
    BridgeTest() {
        BridgeConfig b;
        b.botChannel = cp("слова");
        b.floodBurst = 4;
        b.floodInterval = 1000ms;
        b.queueLimit = 5;
        SessionConfig s;
        s.nick = "Bukvomes";
        s.user = "bukvomes";
        s.realname = "r";
        s.channel = "#слова";
        bridge = std::make_unique<Bridge>(b, s, io);
    }
    void join(Millis at) {
        bridge->ircConnected(at);
        bridge->ircLine(":srv 001 Bukvomes :Welcome " + kPrefix, at);
        bridge->ircLine(":" + kPrefix + " JOIN :#слова", at);
    }
    void say(const std::string& cpText, Millis at, const std::string& channel = cp("слова")) {
        bridge->botDatagram(ChannelPacket(channel, cpText), at);
    }
    std::vector<std::string> privmsgs() {
        std::vector<std::string> out;
        for (const auto& l : io.takeIrc()) {
            if (l.rfind("PRIVMSG", 0) == 0 || l.rfind("TOPIC", 0) == 0) {
                out.push_back(l);
            }
        }
        return out;
    }

    Io io;
    std::unique_ptr<Bridge> bridge;
};

TEST_F(BridgeTest, ChannelLinesReachTheBotAsChannelMessages) {
    join(0ms);
    bridge->ircLine(":wa!~wa@127.0.0.7 PRIVMSG #слова :!старт", 1s);
    bridge->ircLine(
        ":wa!~wa@127.0.0.7 PRIVMSG #слова :\x01"
        "ACTION \x01",
        1s);  // empty: not sent
    bridge->ircLine(":Длинноеимяигрокакотороенепомещается!~x@h PRIVMSG #слова :кот ✓", 1s);
    ASSERT_EQ(io.bot.size(), 2u);
    const std::string address = userAddress("~wa", "127.0.0.7", "10.0.0.1");
    EXPECT_EQ(ExtractChatMessage(io.bot[0]),
              (ChatMessage{"wa", address, cp("слова"), cp("!старт")}));
    const ChatMessage second = ExtractChatMessage(io.bot[1]);
    EXPECT_EQ(second.Nick, cp("Длинноеимяигрокакотороенепом"));
    EXPECT_EQ(second.Text, cp("кот ?"));
}

// The bot tells its own posts from play by the echo; it must come at once and whole, even
// while IRC is away and the line waits.
TEST_F(BridgeTest, EchoesEverySayPacketWholeAndAtOnce) {
    const std::string text = cp("Начинаем!\r\n") + std::string(300, 'x');
    say(text, 0ms);
    ASSERT_EQ(io.bot.size(), 1u);
    EXPECT_EQ(io.bot[0], ChannelMessagePacket({"Bukvomes", "10.0.0.1", cp("слова"), text}));
    EXPECT_TRUE(io.irc.empty());
    bridge->botDatagram(TypedPacket(cp("слова"), cp("тема"), kTopicType), 0ms);
    EXPECT_EQ(io.bot.size(), 1u) << "a topic is not echoed";
}

TEST_F(BridgeTest, ConvertsAndSplitsTheBotsLinesToFitTheServersLine) {
    join(0ms);
    io.takeIrc();
    std::string longLine;
    for (int i = 0; i < 50; ++i) {
        longLine += cp("слово ");
    }
    say(longLine, 10s);
    say(cp("а\nб") + std::string(1, '\0') + "c", 10s);
    bridge->botDatagram(TypedPacket(cp("слова"), cp("Текущее слово: кот"), kTopicType), 10s);
    const auto lines = privmsgs();
    ASSERT_EQ(lines.size(), 4u);
    std::string joined;
    for (int i = 0; i < 2; ++i) {
        EXPECT_LE((":" + kPrefix + " " + lines[i] + "\r\n").size(), 512u);
        joined += (i == 0 ? "" : " ") + lines[i].substr(lines[i].find(" :") + 2);
    }
    EXPECT_EQ(joined, fromBot(longLine)) << "cut at a space, which is dropped";
    EXPECT_EQ(lines[2], "PRIVMSG #слова :а б c");
    EXPECT_EQ(lines[3], "TOPIC #слова :Текущее слово: кот");
}

TEST_F(BridgeTest, DropsPacketsForOtherChannelsAndOfOtherTypes) {
    join(0ms);
    io.takeIrc();
    say(cp("привет"), 0ms, cp("другой"));
    bridge->botDatagram(PackInt(7) + "junk", 0ms);
    EXPECT_TRUE(io.irc.empty());
    EXPECT_TRUE(io.bot.empty());
    EXPECT_EQ(io.logged("does not serve"), 1u);
    EXPECT_EQ(io.logged("no say or topic packet"), 1u);
}

// Ten lines of standings at once must not get the bot killed for flooding.
TEST_F(BridgeTest, PacesLinesThroughTheFloodBucket) {
    join(0ms);
    io.takeIrc();
    for (int i = 0; i < 6; ++i) {
        say("line" + std::to_string(i), 10s);
    }
    EXPECT_EQ(privmsgs().size(), 4u);
    EXPECT_EQ(io.logged("flood control: 1 line(s) wait"), 1u) << "logged once, when it began";
    EXPECT_EQ(io.logged("flood control"), 1u);
    bridge->tick(10'999ms);
    EXPECT_TRUE(privmsgs().empty());
    bridge->ircLine("PING :srv", 11s);  // a protocol line goes first
    EXPECT_EQ(io.takeIrc(), (std::vector<std::string>{"PONG srv"}));
    bridge->tick(12s);
    EXPECT_EQ(privmsgs(), (std::vector<std::string>{"PRIVMSG #слова line4"}));
    bridge->tick(20s);
    EXPECT_EQ(privmsgs(), (std::vector<std::string>{"PRIVMSG #слова line5"}));
}

TEST_F(BridgeTest, HoldsTheLatestLinesWhileAwayAndSendsThemAfterTheRejoin) {
    join(0ms);
    bridge->ircDisconnected();
    io.takeIrc();
    for (int i = 0; i < 8; ++i) {
        say("p" + std::to_string(i), 1s);
    }
    EXPECT_EQ(io.bot.size(), 8u) << "the echo does not wait for IRC";
    EXPECT_TRUE(io.irc.empty());
    EXPECT_EQ(io.logged("dropping the oldest"), 1u);
    EXPECT_EQ(
        io.logged("not in #слова: holding the bot's lines (the last 5) until it is joined again"),
        1u);
    bridge->ircConnected(5s);
    bridge->ircLine(":srv 001 Bukvomes :Welcome " + kPrefix, 5s);
    EXPECT_TRUE(privmsgs().empty()) << "nothing before the rejoin";
    bridge->ircLine(":" + kPrefix + " JOIN :#слова", 5s);
    EXPECT_EQ(io.logged("sending 5 line(s) held while away (3 older ones were dropped)"), 1u);
    std::vector<std::string> lines;
    for (Millis t = 5s; t <= 10s; t += 1s) {
        bridge->tick(t);
        for (auto& l : privmsgs()) {
            lines.push_back(l);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"PRIVMSG #слова p3", "PRIVMSG #слова p4",
                                               "PRIVMSG #слова p5", "PRIVMSG #слова p6",
                                               "PRIVMSG #слова p7"}));
}

}  // namespace

namespace {

TEST(Backoff, DoublesUpToItsCapAndStartsAgainAfterASuccess) {
    bridge::Backoff b(std::chrono::milliseconds(1000), std::chrono::milliseconds(60'000));
    std::vector<long long> waits;
    for (int i = 0; i < 8; ++i) {
        waits.push_back(b.next().count());
    }
    EXPECT_EQ(waits, (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}));
    b.reset();
    EXPECT_EQ(b.next().count(), 1000);
}

}  // namespace

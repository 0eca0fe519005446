// The bridge between the bot's packets and the channel on a clock the test moves: merged and
// ordered lines, and what a hostile or broken server can no longer do to it.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/packet.h"
#include "tests/support/cp1251.h"
#include "tools/hostcore/bot_packets.h"
#include "tools/hostcore/user_address.h"
#include "tools/ircbridge/bridge.h"
#include "tools/ircbridge/irc_text.h"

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
const std::string kSep(kPostSeparator);

class BridgeTest : public ::testing::Test {
protected:
    BridgeTest() { make(); }
    void make(SessionConfig s = session()) {
        BridgeConfig b;
        b.botChannel = cp("слова");
        b.floodBurst = 4;
        b.floodInterval = 1000ms;
        b.queueLimit = 5;
        bridge = std::make_unique<Bridge>(b, s, io);
    }
    static SessionConfig session() {
        SessionConfig s;
        s.nick = "Bukvomes";
        s.user = "bukvomes";
        s.realname = "r";
        s.channel = "#слова";
        return s;
    }
    void join(Millis at, const std::string& prefix = kPrefix) {
        bridge->ircConnected(at);
        bridge->ircLine(":srv 001 Bukvomes :Welcome " + prefix, at);
        bridge->ircLine(":" + prefix + " JOIN :#слова", at);
    }
    void say(const std::string& utf8, Millis at) {
        bridge->botDatagram(ChannelPacket(cp("слова"), cp(utf8)), at);
    }
    std::vector<std::string> posts() {
        std::vector<std::string> out;
        for (const auto& l : io.takeIrc()) {
            if (l.rfind("PRIVMSG", 0) == 0 || l.rfind("TOPIC", 0) == 0) {
                out.push_back(l);
            }
        }
        return out;
    }
    // Every line the bridge wrote fits the 512 bytes the server relays, with its prefix.
    void expectLinesFit(const std::string& prefix) {
        for (const auto& l : io.irc) {
            const bool relayed = l.rfind("PRIVMSG", 0) == 0 || l.rfind("TOPIC", 0) == 0;
            EXPECT_LE((relayed ? 1 + prefix.size() + 1 : 0) + l.size() + 2, 512u)
                << l.substr(0, 80);
        }
    }

    Io io;
    std::unique_ptr<Bridge> bridge;
};

TEST_F(BridgeTest, ChannelLinesReachTheBotAsChannelMessages) {
    join(0ms);
    bridge->ircLine(":wa!~wa@127.0.0.7 PRIVMSG #слова :!Старт", 1s);
    bridge->ircLine(
        ":wa!~wa@127.0.0.7 PRIVMSG #слова :\x01"
        "ACTION \x01",
        1s);  // empty: not sent
    bridge->ircLine(":Длинноеимяигрокакотороенепомещается!~x@h PRIVMSG #слова :Кот ✓", 1s);
    bridge->ircLine(
        ":\x01"
        "ACTION!~e@h PRIVMSG #слова :\x02Ёлка\x02",
        1s);
    ASSERT_EQ(io.bot.size(), 3u);
    const std::string address = hostcore::userAddress("~wa@127.0.0.7", "10.0.0.1");
    EXPECT_EQ(extractChatMessage(io.bot[0]),
              (ChatMessage{"wa", address, cp("слова"), cp("!старт")}));
    const ChatMessage second = extractChatMessage(io.bot[1]);
    EXPECT_EQ(second.Nick, cp("Длинноеимяигрокакотороенепом"));
    EXPECT_EQ(second.Text, cp("кот ?"));
    // The bot starts its answer with the nick: a 0x01 there would make it a CTCP to everyone.
    EXPECT_EQ(extractChatMessage(io.bot[2]).Nick, "?ACTION");
    EXPECT_EQ(extractChatMessage(io.bot[2]).Text, cp("елка"));
}

TEST_F(BridgeTest, ExactTextKeepsThePlayersLetters) {
    BridgeConfig b;
    b.botChannel = cp("слова");
    b.folding = hostcore::Folding::Exact;
    bridge = std::make_unique<Bridge>(b, session(), io);
    join(0ms);
    bridge->ircLine(":wa!~wa@h PRIVMSG #слова :\x02Ёлка\x02", 1s);
    ASSERT_EQ(io.bot.size(), 1u);
    EXPECT_EQ(extractChatMessage(io.bot[0]).Text, cp("Ёлка"));
}

// A line without a sender would reach the bot with an empty nick, and the bot would act on it.
TEST_F(BridgeTest, ALineWithoutASenderNeverReachesTheBot) {
    join(0ms);
    for (const char* line : {"PRIVMSG #слова :!старт", ": PRIVMSG #слова :!старт",
                             ":!~u@h PRIVMSG #слова :!старт", ":Bukvomes!~b@h PRIVMSG #слова :x"}) {
        SCOPED_TRACE(line);
        bridge->ircLine(line, 1s);
    }
    EXPECT_TRUE(io.bot.empty());
}

// The channel carries one line a second while the bot may answer ten guesses in it: the
// waiting answers share a line, and the word, shown in bold, goes ahead of them.
TEST_F(BridgeTest, MergesWaitingPostsAndSendsTheWordFirst) {
    join(0ms);
    EXPECT_EQ(io.takeIrc(),
              (std::vector<std::string>{"NICK Bukvomes", "USER bukvomes 0 * r", "JOIN #слова"}));
    for (int i = 0; i < 4; ++i) {
        say("разогрев " + std::to_string(i), 10s);  // the bucket's burst
    }
    EXPECT_EQ(posts().size(), 4u);
    for (int i = 0; i < 6; ++i) {
        say("p" + std::to_string(i), Millis(10'100 + 100 * i));
    }
    say("Аня -10 очк. за пропуск слова.", 10'800ms);
    say("Следующее слово: [url]кот[/url]", 10'800ms);
    bridge->botDatagram(TypedPacket(cp("слова"), cp("Текущее слово: кот"), kTopicType), 10'800ms);
    EXPECT_TRUE(posts().empty());
    for (Millis t = 11s; t <= 13s; t += 1s) {
        bridge->tick(t);
    }
    EXPECT_EQ(posts(), (std::vector<std::string>{"PRIVMSG #слова :Аня -10 очк. за пропуск слова." +
                                                     kSep + "Следующее слово: \x02кот\x02",
                                                 "TOPIC #слова :Текущее слово: кот",
                                                 "PRIVMSG #слова :p0" + kSep + "p1" + kSep + "p2" +
                                                     kSep + "p3" + kSep + "p4" + kSep + "p5"}));
    ASSERT_EQ(io.bot.size(), 12u);
    EXPECT_EQ(extractChatMessage(io.bot[11]).Text, cp("Следующее слово: [url]кот[/url]"))
        << "the echo is the bot's text byte for byte";
}

TEST_F(BridgeTest, LongLinesAreSplitToFitTheServersLine) {
    join(0ms);
    io.takeIrc();
    std::string longLine;
    for (int i = 0; i < 50; ++i) {
        longLine += "слово ";
    }
    say(longLine, 10s);
    say("а\nб", 10s);
    expectLinesFit(kPrefix);
    const auto lines = posts();
    ASSERT_EQ(lines.size(), 3u);
    const std::size_t text = std::string("PRIVMSG #слова :").size();
    EXPECT_EQ(lines[0].substr(text) + " " + lines[1].substr(text), longLine)
        << "cut at a space, which is dropped";
    EXPECT_EQ(lines[2], "PRIVMSG #слова :а б");
}

// A server that shows the bridge a prefix too long to leave room for text: the lines go in
// smaller pieces; with no room at all one line says why; a topic is never sent empty, which
// would clear the channel's.
TEST_F(BridgeTest, APrefixThatLeavesLittleRoomGetsSmallerPiecesNeverAnEmptyTopic) {
    struct Case {
        std::size_t host;
        bool sent;
    } cases[] = {{440, true}, {480, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        io = Io();
        make();
        const std::string prefix = "Bukvomes!~bukvomes@" + std::string(c.host, 'h');
        join(0ms, prefix);
        io.takeIrc();
        say("Начинаем! Составляйте слова", 1s);
        bridge->botDatagram(TypedPacket(cp("слова"), cp("Текущее слово: кот"), kTopicType), 1s);
        for (Millis t = 1s; t <= 60s; t += 1s) {
            bridge->tick(t);
        }
        expectLinesFit(prefix);
        const auto lines = posts();
        EXPECT_EQ(lines.empty(), !c.sent);
        for (const auto& l : lines) {
            EXPECT_NE(l.back(), ':') << "nothing empty: " << l;
        }
        EXPECT_EQ(io.logged("dropped 1 of the bot's post(s): a message in #слова has room for "
                            "only 0 bytes of text"),
                  c.sent ? 0u : 2u);
    }
}

// A server cuts a longer topic where it likes, inside a character if need be.
TEST_F(BridgeTest, ATopicIsCutToTheServersTopicLengthBetweenCharacters) {
    join(0ms);
    bridge->ircLine(":srv 005 Bukvomes CHANTYPES=# TOPICLEN=11 :are supported by this server", 0ms);
    io.takeIrc();
    bridge->botDatagram(TypedPacket(cp("слова"), cp("Текущее слово: кот"), kTopicType), 10s);
    EXPECT_EQ(posts(), (std::vector<std::string>{"TOPIC #слова Текущ"}));
}

// A hostile server used to grow the queue of answers without bound and put every bot line
// behind hours of PONGs and NICKs.
TEST_F(BridgeTest, PingsAndNickFlipsNeverPutThePostsBehindMoreThanTwoLines) {
    bridge->ircConnected(0ms);
    bridge->ircLine(":srv 433 * Bukvomes :in use", 0ms);
    bridge->ircLine(":srv 001 Bukvomes_ :Welcome Bukvomes_!~b@h", 0ms);
    bridge->ircLine(":Bukvomes_!~b@h JOIN :#слова", 0ms);
    io.takeIrc();
    for (int i = 0; i < 400; ++i) {
        bridge->ircLine("PING :" + std::string(60'000, 'p'), 10s);
        bridge->ircLine("PING :" + std::to_string(i), 10s);
        bridge->ircLine(":Bukvomes!~x@h NICK :wa", 10s);  // the holder of our nick flips it
        bridge->ircLine(":wa!~x@h NICK :Bukvomes", 10s);
    }
    say("ответ", 10s);
    EXPECT_EQ(io.irc.size(), 4u) << "the bucket's burst";
    io.takeIrc();
    for (Millis t = 11s; t <= 14s; t += 1s) {
        bridge->tick(t);
    }
    EXPECT_EQ(io.takeIrc(),
              (std::vector<std::string>{"PONG 399", "NICK Bukvomes", "PRIVMSG #слова ответ"}))
        << "one PONG waits, the latest, and one NICK attempt";
}

TEST_F(BridgeTest, APongIsOneLineWhateverThePingHolds) {
    join(0ms);
    io.takeIrc();
    bridge->ircLine("PING :" + std::string(60'000, 'p'), 10s);
    bridge->tick(11s);
    bridge->ircLine("PING a b c d e f :x", 12s);
    bridge->tick(13s);
    const auto lines = io.takeIrc();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "PONG " + std::string(504, 'p'));
    EXPECT_EQ(lines[1], "PONG a");
}

// 10 000 refusals, errors, failed logins, kicks and renames used to give 10 000 log lines
// each; the log now gives a few of each and a count once a minute.
TEST_F(BridgeTest, RepeatedServerEventsAreCountedNotLoggedOneByOne) {
    join(0ms);
    const std::size_t before = io.logs.size();
    for (int i = 0; i < 10'000; ++i) {
        const Millis at = Millis(i);
        bridge->ircLine(":srv 464 Bukvomes :Password incorrect", at);
        bridge->ircLine("ERROR :Closing link", at);
        bridge->ircLine(":srv 900 Bukvomes n!u@h acct :logged in", at);
        bridge->ircLine(":srv 904 Bukvomes :SASL failed", at);
        bridge->ircLine(":op!o@h KICK #слова Bukvomes :go", at);
        bridge->ircLine(":" + kPrefix + " JOIN :#слова", at);
        bridge->ircLine(":Bukvomes!~b@h NICK :Bukvomes_", at);  // the server renames us
        bridge->ircLine(":Bukvomes_!~b@h NICK :Bukvomes", at);
        bridge->botDatagram(PackInt(7), at);
    }
    EXPECT_LT(io.logs.size() - before, 60u);
    bridge->tick(61s);
    EXPECT_EQ(io.logged("more like this in the last"), 7u);
    EXPECT_LT(io.logs.size() - before, 80u);
}

}  // namespace

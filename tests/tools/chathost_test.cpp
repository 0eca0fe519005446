/*
 * Unit tests of the chathost logic with no sockets or processes: option parsing, the verdict on a
 * finished run, reading typed lines as commands or text, formatting bot posts, describing stray
 * datagrams, and a Session fed input lines and datagrams. Session results are checked as packets
 * to send, lines to show, notes, and the refused and quit flags. Packets are decoded again with
 * extractChatMessage to compare nick, address, channel and text as Windows-1251 bytes made by cp.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/encoding.h"
#include "link/packet.h"
#include "tests/support/cp1251.h"
#include "tools/chathost/chathost_logic.h"

namespace {

using namespace chathost;

TEST(ChathostOptions, DefaultsFitTheShippedSettings) {
    // An empty argument list yields the defaults.
    const Options o = parseOptions({}).options;
    EXPECT_EQ(o.botHost, "127.0.0.1");
    EXPECT_EQ(o.botPort, 1000);
    EXPECT_EQ(o.channel, "слова");
    EXPECT_TRUE(o.echo);
    // One fixed local port, so that a bot which heard one run hears the next.
    EXPECT_EQ(o.localPort, 17001);
    // The bot tells its own lines from the players' by address.
    EXPECT_NE(o.address, o.botAddress);
}

TEST(ChathostOptions, ParsesAndRejects) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string error;  // a part of the message; empty when the line is good
    };
    const Row rows[] = {
        {"all set",
         {"--bot", "127.0.0.1:2000", "--channel", "игра", "--nick", "Петя", "--address", "10.1.1.1",
          "--bot-nick", "Бот", "--bot-address", "10.9.9.9", "--no-echo", "--wait", "250", "--port",
          "4321", "--exact-text"},
         ""},
        {"port missing", {"--bot", "127.0.0.1"}, "--bot"},
        {"port zero", {"--bot", "127.0.0.1:0"}, "--bot"},
        {"port too big", {"--bot", "127.0.0.1:65536"}, "--bot"},
        {"host name", {"--bot", "localhost:1000"}, ""},
        {"host empty", {"--bot", ":1000"}, "--bot"},
        {"value missing", {"--nick"}, "needs a value"},
        {"nick outside the code page", {"--nick", "日本"}, "Windows-1251"},
        {"channel outside the code page", {"--channel", "😀"}, "Windows-1251"},
        {"wait not a number", {"--wait", "soon"}, "--wait"},
        {"port not a number", {"--port", "-1"}, "--port"},
        {"port too big for the local side", {"--port", "70000"}, "--port"},
        {"unknown", {"--colour"}, "unknown option"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parsed = parseOptions(row.args);
        if (row.error.empty()) {
            EXPECT_EQ(parsed.error, "");
        } else {
            // Only a part of the message is matched, so the words around it may differ.
            EXPECT_NE(parsed.error.find(row.error), std::string::npos) << parsed.error;
        }
    }
    // The first row is parsed again to check that each value lands in its own field.
    const Options o = parseOptions(rows[0].args).options;
    EXPECT_EQ(o.botPort, 2000);
    EXPECT_EQ(o.channel, "игра");
    EXPECT_EQ(o.nick, "Петя");
    EXPECT_EQ(o.address, "10.1.1.1");
    EXPECT_EQ(o.botNick, "Бот");
    EXPECT_EQ(o.botAddress, "10.9.9.9");
    EXPECT_FALSE(o.echo);
    EXPECT_EQ(o.waitMs, 250);
    EXPECT_EQ(o.localPort, 4321);
    EXPECT_TRUE(o.exactText);
}

TEST(JudgeRun, SaysUnreachableOnlyForAClosedPort) {
    struct Row {
        const char* name;
        RunSummary run;
        const char* note;  // a part of it; empty: no note
        int status;
    };
    const Row rows[] = {
        {"answered", {3, 2, false, false}, "", 0},
        {"nothing sent", {0, 0, false, false}, "", 0},
        {"silence", {2, 0, false, false}, "no answer from the bot at B to 2 messages", 0},
        {"port closed", {2, 0, true, false}, "", 1},
        {"a line refused", {1, 1, false, true}, "", 1},
        {"silence and a line refused", {1, 0, false, true}, "to 1 message.", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Verdict v = judgeRun(row.run, "B");
        EXPECT_EQ(v.status, row.status);
        if (*row.note == '\0') {
            EXPECT_EQ(v.note, "");
        } else {
            EXPECT_NE(v.note.find(row.note), std::string::npos) << v.note;
            // Each note also names the case where the bot heard another chat host first and keeps
            // silent toward this one.
            EXPECT_NE(v.note.find("heard another chat host first"), std::string::npos);
        }
    }
}

TEST(ParseLine, TellsCommandsFromText) {
    using K = LineCommand::Kind;
    struct Row {
        const char* line;
        LineCommand want;
    };
    const Row rows[] = {
        {"кот", {K::Say, "кот"}},
        {" !старт", {K::Say, " !старт"}},  // said as typed: the bot decides what is a command
        {"", {K::Nothing, ""}},
        {"/nick Петя", {K::Nick, "Петя"}},
        {"/nick   Вася Пупкин  ", {K::Nick, "Вася Пупкин"}},
        {"/channel игра", {K::Channel, "игра"}},
        {"//nick", {K::Say, "/nick"}},
        {"/help", {K::Help, ""}},
        {"/quit", {K::Quit, ""}},
        {"/nick", {K::Bad, "usage: /nick NAME"}},
        {"/channel  ", {K::Bad, "usage: /channel NAME"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(parseLine(row.line), row.want);
    }
    // The command word must match whole: /nickname is not /nick.
    const auto unknown = parseLine("/nickname x");
    EXPECT_EQ(unknown.kind, K::Bad);
    EXPECT_NE(unknown.argument.find("unknown command /nickname"), std::string::npos);
}

TEST(FormatPost, ShowsTimeChannelAndTextInUtf8) {
    EXPECT_EQ(formatPost({BotPost::Kind::Say, cp("слова"), cp("Петя, верно!")}, "12:00:05"),
              "[12:00:05] слова: Петя, верно!");
    EXPECT_EQ(formatPost({BotPost::Kind::Topic, cp("слова"), cp("Текущее слово: кот")}, "00:00:00"),
              "[00:00:00] слова (topic): Текущее слово: кот");
}

TEST(DescribeDatagram, GivesSizeTypeAndLeadingBytes) {
    // Two bytes are too few for a type, so only the hex bytes follow; four bytes from PackInt(9)
    // also show type 9.
    EXPECT_EQ(describeDatagram(std::string("\x07\x00", 2)),
              "a datagram of 2 bytes that is no bot post: 07 00");
    EXPECT_EQ(describeDatagram(PackInt(9)),
              "a datagram of 4 bytes that is no bot post (type 9): "
              "09 00 00 00");
    // Longer datagrams show only their leading bytes, followed by " ...".
    EXPECT_NE(describeDatagram(std::string(30, 'A')).find(" ..."), std::string::npos);
}

class SessionTest : public ::testing::Test {
protected:
    Options options() const {
        Options o;
        o.nick = "Петя";
        o.address = "10.0.0.7";
        o.botNick = "Бот";
        o.botAddress = "10.0.0.1";
        return o;
    }
};

TEST_F(SessionTest, TypedLinesBecomeChannelMessagesFromTheCurrentSpeaker) {
    Session s(options());
    // The trailing CR is dropped, so "кот\r" is said as "кот".
    auto out = s.onInputLine("кот\r");  // a CR LF line end from a Windows file
    ASSERT_EQ(out.packets.size(), 1u);
    EXPECT_EQ(out.packets[0],
              channelMessagePacket({cp("Петя"), "10.0.0.7", cp("слова"), cp("кот")}));
    EXPECT_EQ(extractChatMessage(out.packets[0]),
              (ChatMessage{cp("Петя"), "10.0.0.7", cp("слова"), cp("кот")}));

    // Nick and channel commands send nothing but change the speaker and channel of later lines.
    EXPECT_TRUE(s.onInputLine("/nick Вася").packets.empty());
    EXPECT_TRUE(s.onInputLine("/channel игра").packets.empty());
    EXPECT_EQ(s.nick(), "Вася");
    EXPECT_EQ(s.channel(), "игра");
    out = s.onInputLine("!старт");
    ASSERT_EQ(out.packets.size(), 1u);
    EXPECT_EQ(extractChatMessage(out.packets[0]),
              (ChatMessage{cp("Вася"), "10.0.0.7", cp("игра"), cp("!старт")}));
}

// The dictionary holds lower-case words with ё as е: a capital typed on a phone still counts.
TEST_F(SessionTest, TypedTextIsFoldedUnlessExactTextIsAsked) {
    for (const bool exact : {false, true}) {
        SCOPED_TRACE(exact);
        Options o = options();
        o.exactText = exact;
        Session s(o);
        const auto out = s.onInputLine("Ёлка");
        ASSERT_EQ(out.packets.size(), 1u);
        // Folding lower-cases and turns Ё into е; the nick is sent as typed either way.
        EXPECT_EQ(extractChatMessage(out.packets[0]).Text, exact ? cp("Ёлка") : cp("елка"));
        EXPECT_EQ(extractChatMessage(out.packets[0]).Nick, cp("Петя")) << "the nick as typed";
    }
}

TEST_F(SessionTest, TextTheCodePageCannotHoldIsRefusedAndNotSent) {
    Session s(options());
    // Each line holds text Windows-1251 cannot hold, or "\xC3\x28", which is not valid UTF-8; the
    // refused /nick leaves the nick as it was.
    for (const char* line : {"кот 日本", "😀", "/nick 日本", "\xC3\x28"}) {
        SCOPED_TRACE(line);
        const auto out = s.onInputLine(line);
        EXPECT_TRUE(out.packets.empty());
        EXPECT_TRUE(out.refused);
        ASSERT_EQ(out.notes.size(), 1u);
        EXPECT_NE(out.notes[0].find("not sent"), std::string::npos);
    }
    EXPECT_EQ(s.nick(), "Петя");
}

TEST_F(SessionTest, CommandsAnswerOnStandardErrorOnly) {
    Session s(options());
    // The empty line behaves like the commands: nothing sent, nothing shown, not refused.
    for (const char* line : {"/help", "/bogus", "", "/quit"}) {
        SCOPED_TRACE(line);
        const auto out = s.onInputLine(line);
        EXPECT_TRUE(out.packets.empty());
        EXPECT_TRUE(out.lines.empty());
        EXPECT_FALSE(out.refused);
        // Only /quit sets quit.
        EXPECT_EQ(out.quit, std::string(line) == "/quit");
    }
}

TEST_F(SessionTest, BotLinesAreShownAndEchoedFromTheBotTopicsOnlyShown) {
    // onDatagram works on a const Session, so bot posts leave the session's state unchanged.
    const Session s(options());
    // Text, markup included, is shown and echoed unchanged; the echo carries the botNick and
    // botAddress of the options.
    auto out = s.onDatagram(ChannelPacket(cp("слова"), cp("Следующее слово: [url]кот[/url]")), "t");
    EXPECT_EQ(out.lines, std::vector<std::string>{"[t] слова: Следующее слово: [url]кот[/url]"});
    ASSERT_EQ(out.packets.size(), 1u);
    EXPECT_EQ(
        extractChatMessage(out.packets[0]),
        (ChatMessage{cp("Бот"), "10.0.0.1", cp("слова"), cp("Следующее слово: [url]кот[/url]")}));

    out = s.onDatagram(TypedPacket(cp("слова"), cp("Текущее слово: кот"), kTopicType), "t");
    EXPECT_EQ(out.lines, std::vector<std::string>{"[t] слова (topic): Текущее слово: кот"});
    EXPECT_TRUE(out.packets.empty());

    // A one-byte datagram is no post: it is neither shown nor echoed, only reported in one note.
    out = s.onDatagram(std::string("\x07", 1), "t");
    EXPECT_TRUE(out.lines.empty());
    EXPECT_TRUE(out.packets.empty());
    ASSERT_EQ(out.notes.size(), 1u);
}

TEST_F(SessionTest, NoEchoSendsNothingBack) {
    Options o = options();
    o.echo = false;
    const Session s(o);
    // With echo off the post is still shown, only the echo packet is gone.
    const auto out = s.onDatagram(ChannelPacket(cp("слова"), cp("кот")), "t");
    EXPECT_EQ(out.lines.size(), 1u);
    EXPECT_TRUE(out.packets.empty());
}

}  // namespace

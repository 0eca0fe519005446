// The bridge between the bot's packets and the room, on a clock the test moves: the echo,
// merged and paced messages, and no post lost to a bounce or a dropped connection.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/packet.h"
#include "stanza_support.h"
#include "tests/support/cp1251.h"
#include "tools/hostcore/user_address.h"
#include "tools/xmppbridge/xmpp_bridge.h"

namespace {

using namespace xmpp;
using namespace std::chrono_literals;

// The room's local part is non-ASCII, so it tests names the bot's channel must carry through cp.
const std::string kRoom = "слова@conference.localhost";

// Io is a fake BridgeIo that records each stanza, bot datagram and log line, so the tests can
// inspect what the bridge sent.
struct Io : BridgeIo {
    explicit Io(const StropheContext& c) : sent{c, {}} {}
    SentStanzas sent;
    std::vector<std::string> bot;
    std::vector<std::string> logs;
    // Setting queueEmpty to false mimics libstrophe still holding unsent data, and the bridge
    // holds posts back while it is false.
    bool queueEmpty = true;

    void sendStanza(const Stanza& s) override { sent.add(s); }
    bool sendQueueEmpty() const override { return queueEmpty; }
    void dropConnection(const std::string&) override {}
    void sendToBot(const std::string& d) override { bot.push_back(d); }
    void log(const std::string& line) override { logs.push_back(line); }

    /// The messages sent to the room: (body or subject, id).
    std::vector<std::pair<std::string, std::string>> messages() {
        std::vector<std::pair<std::string, std::string>> out;
        // The tests call messages() repeatedly and expect only new stanzas each time, so it relies
        // on take() emptying the record.
        for (const Stanza& s : sent.take()) {
            const StanzaView v = s.view();
            if (v.name() == "message") {
                // A post shows as "body ..." and a subject change as "subject ...", and a body
                // wins when both are present.
                const StanzaView text = v.child("body") ? v.child("body") : v.child("subject");
                out.emplace_back(std::string(text.name()) + " " + text.text(), v.attribute("id"));
            }
        }
        return out;
    }
    // This counts matching lines rather than testing for presence, so tests can check that
    // something was logged exactly once.
    std::size_t logged(std::string_view part) const {
        return static_cast<std::size_t>(
            std::count_if(logs.begin(), logs.end(),
                          [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
};

class BridgeTest : public ::testing::Test {
protected:
    BridgeTest() {
        BridgeConfig b;
        b.botChannel = cp("слова");
        SessionConfig s;
        s.room = kRoom;
        s.nick = "Bukvomes";
        s.idPrefix = "t-";
        // Member order builds context and io before bridge, so both exist when the Bridge takes
        // them and outlive it.
        bridge = std::make_unique<Bridge>(context.get(), b, s, io);
    }
    void hear(const std::string& xml, Millis at) {
        bridge->xmppStanza(context.parse(xml).view(), at);
    }
    // In XEP-0045, status 110 marks the bot's own presence and the subject message ends the join.
    // The tests then treat the room as live.
    void joinLive(Millis at) {
        bridge->xmppOnline("bot@localhost/r", at);
        hear("<presence from='" + kRoom +
                 "/Bukvomes'><x xmlns='http://jabber.org/protocol/muc#user'><status "
                 "code='110'/></x></presence>",
             at);
        hear("<message type='groupchat' from='" + kRoom + "'><subject/></message>", at);
    }
    void say(const std::string& utf8, Millis at) {
        bridge->botDatagram(ChannelPacket(cp("слова"), cp(utf8)), at);
    }
    void returned(const std::string& id, Millis at) {
        // The room echoes a post by id from the bot's own nick, and this echo is what lets the
        // bridge drop the post from inFlight (see 465).
        hear("<message type='groupchat' id='" + id + "' from='" + kRoom +
                 "/Bukvomes'><body>x</body></message>",
             at);
    }

    StropheContext context;
    Io io{context};
    std::unique_ptr<Bridge> bridge;
};

TEST_F(BridgeTest, TheRoomsLinesReachTheBotAndTheBotsPostsTheRoom) {
    joinLive(0ms);
    hear("<presence from='" + kRoom +
             "/Аня'><x xmlns='http://jabber.org/protocol/muc#user'><item jid='anya@localhost/x' "
             "role='participant'/></x></presence>",
         0ms);
    hear("<message type='groupchat' from='" + kRoom + "/Аня'><body>Ёлка</body></message>", 1s);
    ASSERT_EQ(io.bot.size(), 1u);
    // The address is built from "jid:" plus the sender's real JID, and the text reaches the bot
    // lower-cased, with Ё turned into е.
    EXPECT_EQ(extractChatMessage(io.bot[0]),
              (ChatMessage{cp("Аня"), hostcore::userAddress("jid:anya@localhost", "10.0.0.1"),
                           cp("слова"), cp("елка")}));

    // The bot's own post is echoed back to it at once, with its markup, while the room gets the
    // text without the [url] tags.
    say("Следующее слово: [url]кот[/url]", 2s);
    ASSERT_EQ(io.bot.size(), 2u) << "the echo, at once and whole";
    EXPECT_EQ(extractChatMessage(io.bot[1]), (ChatMessage{"Bukvomes", "10.0.0.1", cp("слова"),
                                                          cp("Следующее слово: [url]кот[/url]")}));
    const auto sent = io.messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "body Следующее слово: кот");
    // This typed packet comes out as a room subject rather than a body.
    bridge->botDatagram(TypedPacket(cp("слова"), cp("Текущее слово: кот"), 61), 2s);
    // The last post went at 2 s, so with one message a second nothing more may leave before 3 s.
    bridge->tick(2999ms);
    EXPECT_TRUE(io.messages().empty()) << "one message a second";
    bridge->tick(3s);
    EXPECT_EQ(io.messages().at(0).first, "subject Текущее слово: кот");
}

// The bot answers ten guesses at once; the room takes a message of many lines, and the next
// goes to libstrophe only once it has written the last.
TEST_F(BridgeTest, WaitingPostsGoAsMessagesOfUpToTenLines) {
    joinLive(0ms);
    // With the queue reported busy, all twelve answers wait.
    io.queueEmpty = false;
    for (int i = 0; i < 12; ++i) {
        say("ответ " + std::to_string(i), 1s);
    }
    EXPECT_TRUE(io.messages().empty());
    io.queueEmpty = true;
    // Once the queue is empty, a pump sends the first ten waiting lines joined by newlines as one
    // message.
    bridge->pump(1100ms);
    auto sent = io.messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first,
              "body ответ 0\nответ 1\nответ 2\nответ 3\nответ 4\nответ 5\nответ "
              "6\nответ 7\nответ 8\nответ 9");
    bridge->tick(2099ms);
    EXPECT_TRUE(io.messages().empty());
    // 2100 ms is 1100 ms plus the one-second pacing, so the last two lines go out then.
    bridge->tick(2100ms);
    EXPECT_EQ(io.messages().at(0).first, "body ответ 10\nответ 11");
    EXPECT_EQ(bridge->waiting(), 0u);
}

TEST_F(BridgeTest, AMessageBouncedWithWaitGoesAgainLater) {
    joinLive(0ms);
    say("wa, верно! +2!", 1s);
    const std::string id = io.messages().at(0).second;
    // A wait-type error bounces the message with the same id.
    hear("<message type='error' id='" + id + "' from='" + kRoom +
             "'><error type='wait'><resource-constraint "
             "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text "
             "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>Traffic rate limit is "
             "exceeded</text></error></message>",
         1100ms);
    // The log promises a resend in 1 s, which is why the retry comes at 2100 ms (1100 ms + 1 s)
    // and not before.
    EXPECT_EQ(io.logged(kRoom + " asks us to wait (resource-constraint: Traffic rate limit is "
                                "exceeded); sending again in 1 s"),
              1u);
    bridge->tick(2099ms);
    EXPECT_TRUE(io.messages().empty());
    bridge->tick(2100ms);
    const auto again = io.messages();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].first, "body wa, верно! +2!");
    returned(again[0].second, 2200ms);
    EXPECT_EQ(bridge->inFlight(), 0u);
}

// What the room had not shown back when the connection broke may never have reached it.
TEST_F(BridgeTest, ALostConnectionSendsAgainWhatTheRoomDidNotShowBack) {
    joinLive(0ms);
    say("первый", 1s);
    // The first post is echoed, so it counts as delivered and is not resent after the drop.
    const std::string first = io.messages().at(0).second;
    returned(first, 1100ms);
    say("второй", 3s);
    // The second post is sent but never echoed before the connection drops.
    EXPECT_EQ(io.messages().size(), 1u);
    bridge->xmppOffline(3100ms);
    // The third post comes while offline, so it simply waits.
    say("третий", 4s);
    joinLive(10s);
    // After rejoining, the two posts go out a second apart.
    bridge->tick(10s);
    bridge->tick(11s);
    const auto sent = io.messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, "body второй");
    EXPECT_EQ(sent[1].first, "body третий");
    // The resent post does not reuse the delivered post's id.
    EXPECT_NE(sent[0].second, first);
}

TEST_F(BridgeTest, ARefusedSubjectIsToldOnceAndTheGameGoesOn) {
    joinLive(0ms);
    for (int i = 0; i < 2; ++i) {
        // The subjects go at 1000 and 3000 ms, two seconds apart, so pacing lets each through at
        // once.
        const Millis at = Millis(1000 + 2000 * i);
        bridge->botDatagram(TypedPacket(cp("слова"), cp("тема " + std::to_string(i)), 61), at);
        const std::string id = io.messages().at(0).second;
        hear("<message type='error' id='" + id + "' from='" + kRoom +
                 "'><subject>x</subject><error type='auth'><forbidden "
                 "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text "
                 "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>You are not allowed to change the "
                 "subject</text></error></message>",
             at);
    }
    // Two refusals produce a single log line.
    EXPECT_EQ(
        io.logged("cannot set the subject of " + kRoom +
                  ": forbidden: You are not allowed to change the subject (the game goes on)"),
        1u);
    // Posts still go out after the subject has been refused.
    say("ход", 6s);
    EXPECT_EQ(io.messages().at(0).first, "body ход");
}

TEST(XmppShow, TheWordWithoutMarkupAndNoCharacterXmlCannotCarry) {
    const struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"Начинаем! [url]кот[/url] и [url]кит[/url]", "Начинаем! кот и кит"},
        {"[url]без конца", "[url]без конца"},
        {"a\x01"
         "b\x1f"
         "c\td",
         "a b c\td"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Complete [url]…[/url] pairs lose their tags, an unclosed tag is kept as it is, and
        // control characters other than tab become spaces, since XML 1.0 cannot carry them.
        EXPECT_EQ(xmppShow(c.in), c.want);
    }
}

}  // namespace

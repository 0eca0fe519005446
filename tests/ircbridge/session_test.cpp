// The connection's state machine, driven by server lines and a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/ircbridge/irc_session.h"

namespace {

using namespace bridge;
using namespace std::chrono_literals;

// Stands in for the session's output side and records every call, so the tests can check what the
// session sent, logged, dropped and passed on; sendProtocol keeps the line and ignores its second
// argument.
struct Recorder : SessionOutput {
    std::vector<std::string> sent;
    std::vector<std::string> logs;
    std::vector<std::string> drops;
    std::vector<std::pair<std::string, std::string>> said;  // nick, text
    // Counts joined() calls; registerAndJoin makes the first, so after one rejoin it reads 2.
    int joins = 0;

    void sendProtocol(const std::string& line, std::string_view) override { sent.push_back(line); }
    void dropConnection(const std::string& why) override { drops.push_back(why); }
    void log(std::string_view, const std::string& line) override { logs.push_back(line); }
    void joined() override { ++joins; }
    void left() override {}
    void channelMessage(const irc::Source& from, const std::string& text) override {
        said.emplace_back(from.nick, text);
    }

    // Returns the lines sent since the last take and leaves the list empty, so each expectation
    // sees only what the steps after the previous take produced.
    std::vector<std::string> take() { return std::exchange(sent, {}); }
    // True when any log line contains the given piece, so a test can pin the meaningful part of a
    // message without its full wording.
    bool logged(std::string_view part) const {
        return std::any_of(logs.begin(), logs.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

// The channel name is not ASCII, which lets the tests check that only ASCII letters are folded
// when names are compared.
SessionConfig config() {
    SessionConfig c;
    c.nick = "Bukvomes";
    c.user = "bukvomes";
    c.realname = "Bukvomes word game";
    c.channel = "#слова";
    return c;
}

class SessionTest : public ::testing::Test {
protected:
    // Replaces the session with one built on the given config and writing to the fixture's single
    // Recorder; out is declared before session, so it is destroyed after it and outlives every
    // call the session makes.
    void make(SessionConfig c = config()) { session = std::make_unique<IrcSession>(c, out); }
    // Parses a raw server line and hands it over at the given clock time; the parse result is
    // dereferenced, so every line given must parse.
    void hear(const std::string& line, Millis at = 0ms) {
        session->received(*irc::parse(line), at);
    }
    // Brings the session to the joined state with every step at time 0, then empties the outbox so
    // a test starts from no sent lines.
    void registerAndJoin() {
        session->connected(0ms);
        hear(":srv 001 Bukvomes :Welcome Bukvomes!~bukvomes@127.0.0.1");
        hear(":Bukvomes!~bukvomes@127.0.0.1 JOIN :#слова");
        out.take();
    }

    Recorder out;
    std::unique_ptr<IrcSession> session;
};

TEST_F(SessionTest, RegistersJoinsAndAnswersPing) {
    auto c = config();
    c.serverPassword = "pw";
    c.channelKey = "k";
    make(c);
    // With a server password set, PASS goes out first, before NICK and USER.
    session->connected(0ms);
    EXPECT_EQ(out.take(), (std::vector<std::string>{"PASS pw", "NICK Bukvomes",
                                                    "USER bukvomes 0 * :Bukvomes word game"}));
    hear(":srv 001 Bukvomes :Welcome Bukvomes!~bukvomes@127.0.0.1");
    EXPECT_EQ(session->state(), IrcSession::State::Registered);
    EXPECT_EQ(out.take(), (std::vector<std::string>{"JOIN #слова k"}));
    hear(":BUKVOMES!~bukvomes@127.0.0.1 JOIN :#СЛОВА");  // not the same channel: ASCII mapping only
    EXPECT_EQ(out.joins, 0);
    hear(":Bukvomes!~bukvomes@127.0.0.1 JOIN :#слова");
    EXPECT_EQ(out.joins, 1);
    // The own prefix is taken from the source of the session's own JOIN.
    EXPECT_EQ(session->ownPrefix(), "Bukvomes!~bukvomes@127.0.0.1");
    // A PING without a prefix is answered at once with PONG and the same token.
    hear("PING :irc.test.local");
    EXPECT_EQ(out.take(), (std::vector<std::string>{"PONG irc.test.local"}));
}

TEST_F(SessionTest, TakesAFallbackNickAndTakesItsOwnBackWhenItFrees) {
    make();
    session->connected(0ms);
    out.take();
    // Each 433 refusal appends one underscore to the nick just refused: Bukvomes gives Bukvomes_,
    // which in turn gives Bukvomes__.
    hear(":srv 433 * Bukvomes :Nickname already in use");
    hear(":srv 433 * Bukvomes_ :Nickname already in use");
    EXPECT_EQ(out.take(), (std::vector<std::string>{"NICK Bukvomes_", "NICK Bukvomes__"}));
    EXPECT_TRUE(out.logged("the nick Bukvomes is taken"));
    hear(":srv 001 Bukvomes__ :Welcome");
    hear(":Bukvomes__!~b@h JOIN #слова");
    EXPECT_EQ(session->nick(), "Bukvomes__");
    out.take();
    // The holder leaving the wanted nick makes the session ask for it straight away, without
    // waiting for a retry.
    hear(":Bukvomes!~x@h NICK :someone");  // the holder changes its nick
    EXPECT_EQ(out.take(), (std::vector<std::string>{"NICK Bukvomes"}));
    hear(":Bukvomes__!~b@h NICK :Bukvomes");
    EXPECT_EQ(session->nick(), "Bukvomes");
    // The new prefix keeps the user and host learned from the JOIN and swaps in only the new nick.
    EXPECT_EQ(session->ownPrefix(), "Bukvomes!~b@h");
    EXPECT_TRUE(out.logged("took back the nick Bukvomes"));
}

TEST_F(SessionTest, AsksForItsNickAgainNowAndThenWhileOnAFallback) {
    auto c = config();
    c.nickRetry = 30s;
    make(c);
    session->connected(0ms);
    hear(":srv 433 * Bukvomes :in use");
    hear(":srv 001 Bukvomes_ :Welcome");
    out.take();
    // Registration happened at time 0, so with a 30 s retry nothing is due at 29 s and the NICK
    // request goes out at 30 s exactly.
    session->tick(29s);
    EXPECT_TRUE(out.take().empty());
    session->tick(30s);
    EXPECT_EQ(out.take(), (std::vector<std::string>{"NICK Bukvomes"}));
    // A refusal of the retried nick keeps the current fallback instead of adding another
    // underscore, and sends nothing.
    hear(":srv 433 Bukvomes_ Bukvomes :in use", 30s);  // still taken: no new fallback
    EXPECT_EQ(session->nick(), "Bukvomes_");
    EXPECT_TRUE(out.take().empty());
}

TEST_F(SessionTest, RejoinsAfterAKickOnceTheDelayHasPassed) {
    auto c = config();
    c.rejoinDelay = 3s;
    make(c);
    registerAndJoin();
    // The kick comes at 10 s with a 3 s delay, so the rejoin falls due at 13 s and 12.9 s is too
    // early.
    hear(":wa!~wa@127.0.0.7 KICK #слова Bukvomes :out", 10s);
    EXPECT_EQ(session->state(), IrcSession::State::Registered);
    EXPECT_TRUE(out.logged("kicked from #слова by wa (out); joining again in 3 s"));
    session->tick(12'900ms);
    EXPECT_TRUE(out.take().empty());
    session->tick(13s);
    EXPECT_EQ(out.take(), (std::vector<std::string>{"JOIN #слова"}));
    // A refused join is retried after the same delay: banned at 13 s, the next JOIN goes out at 16
    // s.
    hear(":srv 474 Bukvomes #слова :Cannot join channel (+b)", 13s);
    session->tick(16s);
    EXPECT_EQ(out.take(), (std::vector<std::string>{"JOIN #слова"}));
    hear(":Bukvomes!~bukvomes@127.0.0.1 JOIN :#слова", 16s);
    // One join from registerAndJoin plus the one after the kick.
    EXPECT_EQ(out.joins, 2);
}

TEST_F(SessionTest, PingsASilentServerAndDropsOneThatDoesNotAnswer) {
    auto c = config();
    c.pingAfter = 90s;
    c.pingTimeout = 60s;
    make(c);
    registerAndJoin();
    // The last line heard is at 10 s, so with pingAfter 90 s the first PING is due at 100 s, not
    // 99 s.
    hear(":a!b@c PRIVMSG #слова :hi", 10s);
    session->tick(99s);
    EXPECT_TRUE(out.take().empty());
    session->tick(100s);
    EXPECT_EQ(out.take(), (std::vector<std::string>{"PING keepalive"}));
    // Any line, here the PONG at 120 s, restarts the count: the next PING is due at 120 + 90 = 210
    // s, and with no answer the drop comes at 210 + 60 = 270 s, 150 s after the last line.
    hear(":srv PONG srv :keepalive", 120s);  // an answer: the count starts again
    session->tick(209s);
    EXPECT_TRUE(out.drops.empty());
    session->tick(210s);
    EXPECT_EQ(out.take(), (std::vector<std::string>{"PING keepalive"}));
    session->tick(269s);
    EXPECT_TRUE(out.drops.empty());
    session->tick(270s);
    ASSERT_EQ(out.drops.size(), 1u);
    EXPECT_EQ(out.drops[0], "the server has not answered for 150 s");
}

// A server that answers PING but never welcomes us used to keep the bridge registering
// forever, with nothing in the log.
TEST_F(SessionTest, LeavesAServerThatNeverWelcomesIt) {
    auto c = config();
    c.pingAfter = 20s;
    c.pingTimeout = 60s;
    make(c);
    session->connected(0ms);
    // The server pings at 10, 20, 30, 40 and 50 s; these lines keep the keepalive quiet but are no
    // welcome, so the limit runs from connecting at 0 s.
    for (Millis t = 10s; t < 60s; t += 10s) {
        hear("PING :srv", t);
        session->tick(t);
    }
    session->tick(59'999ms);
    EXPECT_TRUE(out.drops.empty());
    // Sixty seconds after connecting with no 001 seen, the connection is dropped with exactly this
    // reason.
    session->tick(60s);
    EXPECT_EQ(out.drops,
              (std::vector<std::string>{"no welcome from the server within 60 s of connecting"}));
}

TEST_F(SessionTest, PassesChannelLinesAndActionsOnly) {
    make();
    registerAndJoin();
    // Only PRIVMSG to the joined channel reaches channelMessage: other channels, private messages
    // and CTCP requests other than ACTION are left out, and an ACTION arrives without its \x01
    // markers or the ACTION word.
    hear(":wa!~wa@127.0.0.7 PRIVMSG #СЛОВА-other :not ours");
    hear(":wa!~wa@127.0.0.7 PRIVMSG Bukvomes :private");
    hear(":wa!~wa@127.0.0.7 PRIVMSG #слова :\x01VERSION\x01");
    hear(
        ":wa!~wa@127.0.0.7 PRIVMSG #слова :\x01"
        "ACTION кот\x01");
    hear(":wa!~wa@127.0.0.7 PRIVMSG #слова :!старт");
    EXPECT_EQ(out.said,
              (std::vector<std::pair<std::string, std::string>>{{"wa", "кот"}, {"wa", "!старт"}}));
}

TEST_F(SessionTest, ReportsATopicRefusalOncePerConnection) {
    make();
    registerAndJoin();
    // The same 482 refusal twice yields a single log line about the topic.
    hear(":srv 482 Bukvomes #слова :You're not channel operator");
    hear(":srv 482 Bukvomes #слова :You're not channel operator");
    EXPECT_EQ(
        std::count_if(out.logs.begin(), out.logs.end(),
                      [](const std::string& l) { return l.find("topic") != std::string::npos; }),
        1);
}

// A server owes us nothing: lines cut short must not take the bridge down.
TEST_F(SessionTest, SurvivesLinesWithoutTheirParameters) {
    make();
    registerAndJoin();
    // Each line lacks the parameters its command normally carries, and each must be handled
    // without ending the test; SCOPED_TRACE names the line on a failure.
    for (const char* line :
         {"001", "433", "904", "474", "482", "404", "464", "ERROR", "KICK", "PRIVMSG", "CAP",
          "CAP * LS", "AUTHENTICATE", ":x NICK", ":x JOIN", "PING"}) {
        SCOPED_TRACE(line);
        hear(line);
    }
    // After those lines the session still follows its own nick, from a source with no user part
    // and from a bare nick prefix alike.
    hear(":Bukvomes@h JOIN #слова");
    hear(":Bukvomes NICK :Other");
    EXPECT_EQ(session->nick(), "Other");
}

// The SASL PLAIN login: the password goes only into AUTHENTICATE, and whatever the server
// answers, registration ends and the bridge plays.
TEST_F(SessionTest, SaslLogin) {
    // Each case lists the server's lines after the opening three, every line the session should
    // have sent by then, and a piece of the expected log.
    struct Case {
        const char* name;
        std::vector<std::string> server;  // after CAP LS 302, NICK, USER
        std::vector<std::string> wantSent;
        const char* wantLog;
    } cases[] = {
        {"success",
         {":irc.test CAP * LS :inspircd.org/poison sasl=PLAIN", ":irc.test CAP * ACK :sasl",
          "AUTHENTICATE +", ":irc.test 900 * n!u@h botacct :You are now logged in as botacct",
          ":irc.test 903 * :SASL authentication successful"},
         {"CAP REQ sasl", "AUTHENTICATE PLAIN",
          "AUTHENTICATE Ym90YWNjdABib3RhY2N0AHMzY3JldA==", "CAP END"},
         "logged in to the network's services as botacct"},
        {"a list in two lines",
         {":irc.test CAP * LS * :multi-prefix", ":irc.test CAP * LS :sasl",
          ":irc.test CAP * NAK :sasl"},
         {"CAP REQ sasl", "CAP END"},
         "the server refused SASL"},
        {"wrong password",
         {":irc.test CAP * LS :sasl=PLAIN,EXTERNAL", ":irc.test CAP * ACK :sasl", "AUTHENTICATE +",
          ":irc.test 904 * :SASL authentication failed"},
         {"CAP REQ sasl", "AUTHENTICATE PLAIN",
          "AUTHENTICATE Ym90YWNjdABib3RhY2N0AHMzY3JldA==", "CAP END"},
         "the SASL login as botacct failed (SASL authentication failed); going on without"},
        {"no SASL offered",
         {":irc.test CAP * LS :multi-prefix sasl=EXTERNAL"},
         {"CAP END"},
         "the server offers no SASL PLAIN login"},
        {"no capabilities at all",
         {":srv 421 * CAP :Unknown command"},
         {},
         "the server does not negotiate capabilities"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The Recorder is reset for each case, since make gives the new session the same out.
        out = Recorder();
        auto conf = config();
        conf.account = "botacct";
        conf.accountPassword = "s3cret";
        make(conf);
        session->connected(0ms);
        // With an account configured, CAP LS 302 takes the place of PASS before NICK and USER.
        EXPECT_EQ(out.take(), (std::vector<std::string>{"CAP LS 302", "NICK Bukvomes",
                                                        "USER bukvomes 0 * :Bukvomes word game"}));
        // The lines are fed in order at time 0; in the two-line case the first LS line carries a *
        // and the request goes out only after the last one.
        for (const auto& line : c.server) {
            hear(line);
        }
        // A services notice before the welcome must add nothing to what is sent.
        hear(":irc.test NOTICE Bukvomes :please identify via /msg NickServ IDENTIFY <password>");
        // The full sent list is compared, not a take; a server that rejects CAP with 421 gets no
        // CAP END at all.
        EXPECT_EQ(out.sent, c.wantSent);
        EXPECT_TRUE(out.logged(c.wantLog)) << c.wantLog;
        hear(":irc.test 001 Bukvomes :Welcome");
        // Whatever the login outcome, the welcome is followed by the JOIN.
        EXPECT_EQ(out.take().back(), "JOIN #слова");
    }
}

}  // namespace

// The XMPP bridge end to end: a real Prosody, the real bot and bridge, and real XMPP clients
// as the players.
#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <vector>

#include "tests/e2e/service_bot.h"
#include "tests/support/cp1251.h"
#include "tests/support/loopback_socket.h"
#include "xmpp_e2e_support.h"

using namespace std::chrono_literals;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// One limit shared by every wait for a bridge or player line.
constexpr auto kWait = 30s;
const std::string kRoom = "слова@conference.localhost";
// The exact credits line the bot is expected to say in answer to the credits command.
const std::string kCredits =
    "Игра \"Буквомес\" v2.3. Разработчики ZUR и Mirtel. Автор идеи tovrik48";

/// The bot as its service runs it, for the room of these tests.
class Bot : public ServiceBot {
public:
    // The default dictionary holds five words, each padded with spaces and ended with CRLF, in the
    // same format as the dictionary the fifty-word test builds.
    explicit Bot(const std::string& dictionary = " кино \r\n инок \r\n гол \r\n клин \r\n лог \r\n")
        : ServiceBot(PREPARE_INSTANCE, BUKVOMES_DEFAULTS, {{"XMPP_ROOM", kRoom}}, "", dictionary) {}
};

/// A server with the bot's account and the players', its CA, and the bot's password file.
class Server {
public:
    // Registers the bot and each player, the player's password being "pw-" plus its name, before
    // the server starts. The password file is made readable by its owner only.
    explicit Server(const std::vector<std::string>& players) {
        prosody.registerAccount("bot", kPassword);
        for (const auto& p : players) {
            prosody.registerAccount(p, "pw-" + p);
        }
        writeWhole(passwordFile(), kPassword + "\n");
        QFile::setPermissions(q(passwordFile()), QFileDevice::ReadOwner);
        prosody.start();
    }
    std::string passwordFile() const {
        return secrets.filePath(QStringLiteral("bot")).toStdString();
    }

    // Checked later never to appear in the bridge's verbose log.
    static inline const std::string kPassword = "s3cret-bot-pw";
    TestCertificates certificates;
    // Declared after `certificates`, so the certificate files exist when Prosody's constructor
    // writes their paths into its config.
    Prosody prosody{certificates};
    QTemporaryDir secrets;
};

/// The bridge program for the server, the room and the bot, with more options as given.
class Bridge {
public:
    // The CA argument is kept apart from the base arguments, so start() can leave it out and test
    // a server that is not trusted.
    Bridge(const Server& server, std::uint16_t botPort, std::uint16_t localPort)
        : m_base{q("--jid"),           q("bot@localhost"),
                 q("--password-file"), q(server.passwordFile()),
                 q("--room"),          q(kRoom),
                 q("--server"),        q("127.0.0.1:" + std::to_string(server.prosody.port())),
                 q("--bot"),           q("127.0.0.1:" + std::to_string(botPort)),
                 q("--local-port"),    q(std::to_string(localPort))},
          m_ca{q("--tls-ca"), q(server.certificates.caFile())} {}
    // Each start makes a new Program, so log() and waitFor see only the current run's output.
    void start(const QStringList& more = {}, bool trustTheTestCa = true) {
        m_program = std::make_unique<Program>("xmppbridge");
        m_program->start(QStringLiteral(XMPPBRIDGE_BINARY),
                         m_base + (trustTheTestCa ? m_ca : QStringList()) + more);
    }
    bool waitFor(const std::string& text, std::size_t times = 1) {
        return m_program->waitFor(text, kWait, times);
    }
    std::string log() { return m_program->output(); }
    int stop() { return m_program->stop(); }

private:
    QStringList m_base;
    QStringList m_ca;
    std::unique_ptr<Program> m_program;
};

// The player script's line for a heard message: the listening player, the sender's room nick, then
// the text.
std::string said(const std::string& player, const std::string& from, const std::string& text) {
    return "said " + player + " " + from + " " + text;
}

TEST(XmppBridgeEndToEnd, PlaysAGameNeverScoresTheHistoryAndComesBackAfterTheServer) {
    Server server({"wa"});
    Bot bot;
    const std::uint16_t localPort = freeUdpPort();
    auto bridge = std::make_unique<Bridge>(server, bot.port, localPort);
    // --verbose writes the wire, which the password and SCRAM checks further down read.
    bridge->start({q("--verbose"), q("--flood-interval"), q("0.2")});
    ASSERT_TRUE(bridge->waitFor("joined " + kRoom + " as Bukvomes (a new room")) << bridge->log();
    Players players(server.prosody, server.certificates, kRoom, {{"wa", "wa", "pw-wa"}});
    players.start();
    ASSERT_TRUE(players.waitFor("joined wa", kWait)) << players.output();

    players.say("wa", "!старт");
    ASSERT_TRUE(players.waitFor(said("wa", "Bukvomes", "wa начинает игру!"), kWait))
        << players.output();
    ASSERT_TRUE(players.waitFor("Начинаем! Составляйте слова из букв слова кинолог\n", kWait))
        << players.output();
    ASSERT_TRUE(players.waitFor(
        "subject wa Bukvomes Начинаем! Составляйте слова из букв слова  кинолог", kWait))
        << players.output();
    players.say("wa", "Инок");
    ASSERT_TRUE(players.waitFor(
        said("wa", "Bukvomes", "wa, верно! +2! wa всего 2 очк. — 1-е место."), kWait))
        << players.output();
    // The score file is CP1251 text with CRLF line ends.
    EXPECT_EQ(bot.bot.readFile("scores.txt"), cp("2=wa\r\n"));
    EXPECT_EQ(countOf(bridge->log(), Server::kPassword), 0u) << "a password in the log";
    EXPECT_NE(bridge->log().find(">> <auth mechanism=\"SCRAM-SHA-1\""), std::string::npos);

    // A right word said while the bridge is away is in the room's history, and never scores.
    EXPECT_EQ(bridge->stop(), 0) << bridge->log();
    ASSERT_TRUE(players.waitFor("presence wa Bukvomes unavailable", kWait)) << players.output();
    players.say("wa", "гол");
    // The player hears its own line echoed, so the word is in the room's history before the bridge
    // rejoins.
    ASSERT_TRUE(players.waitFor(said("wa", "wa", "гол"), kWait));
    bridge = std::make_unique<Bridge>(server, bot.port, localPort);
    // A new bridge on the same local port, this time without the wire log.
    bridge->start({q("--flood-interval"), q("0.2"), q("--reconnect-delay"), q("0.2")});
    ASSERT_TRUE(bridge->waitFor("joined " + kRoom + " as Bukvomes")) << bridge->log();
    players.say("wa", "!стат");
    ASSERT_TRUE(players.waitFor(said("wa", "Bukvomes", "wa>"), kWait)) << players.output();
    // Still 2 points: the word said while the bridge was away was not scored.
    EXPECT_NE(players.output().find("wa>       2 очк."), std::string::npos) << players.output();
    players.say("wa", "гол");
    ASSERT_TRUE(players.waitFor(said("wa", "Bukvomes", "wa, верно! +1! wa всего 3 очк."), kWait))
        << players.output();

    // The server goes away and comes back: the bridge and the player are back by themselves.
    server.prosody.stop();
    ASSERT_TRUE(bridge->waitFor(
        "lost the connection to 127.0.0.1:" + std::to_string(server.prosody.port()) +
        ": the server ended the stream (system-shutdown"))
        << bridge->log();
    // The server is still down, so after a failed try the 0.2 s delay has grown to 0.4 s.
    ASSERT_TRUE(bridge->waitFor("reconnecting in 0.4 s")) << bridge->log();
    server.prosody.start();
    // A count of 2, because this bridge run already logged one join at the start.
    ASSERT_TRUE(bridge->waitFor("joined " + kRoom + " as Bukvomes", 2)) << bridge->log();
    ASSERT_TRUE(players.waitFor("joined wa", kWait, 2)) << players.output();
    players.say("wa", "клин");
    // 3 points before, plus 2 for this word, makes 5.
    ASSERT_TRUE(players.waitFor(said("wa", "Bukvomes", "wa, верно! +2! wa всего 5 очк."), kWait))
        << players.output();
    EXPECT_EQ(players.stop(), 0);
    EXPECT_EQ(bridge->stop(), 0) << bridge->log();
    EXPECT_EQ(bot.bot.stop(), 0) << bot.bot.errors();
}

TEST(XmppBridgeEndToEnd, FallsBackWhenItsNickIsTakenTakesItBackAndRejoinsAfterAKick) {
    Server server({"wa"});
    Bot bot;
    // The player holds the bridge's nick and, first in the room, owns it.
    Players players(server.prosody, server.certificates, kRoom, {{"Bukvomes", "wa", "pw-wa"}});
    players.start();
    ASSERT_TRUE(players.waitFor("joined Bukvomes", kWait)) << players.output();
    Bridge bridge(server, bot.port, freeUdpPort());
    bridge.start({q("--rejoin-delay"), q("0.2"), q("--flood-interval"), q("0.2")});
    ASSERT_TRUE(bridge.waitFor("the nick Bukvomes is taken in " + kRoom + "; joining as Bukvomes_"))
        << bridge.log();
    ASSERT_TRUE(bridge.waitFor("joined " + kRoom + " as Bukvomes_")) << bridge.log();

    // A participant may not set the subject: said once, and the game goes on.
    players.say("Bukvomes", "!старт");
    // As a participant the bridge may not change the subject. The refusal is logged, and the start
    // message still reaches the room.
    ASSERT_TRUE(bridge.waitFor("cannot set the subject of " + kRoom +
                               ": forbidden: You are not allowed to change the subject (the game "
                               "goes on)"))
        << bridge.log();
    ASSERT_TRUE(players.waitFor(said("Bukvomes", "Bukvomes_", "Bukvomes начинает игру!"), kWait))
        << players.output();

    // Renaming the player frees the nick, and the bridge takes it back.
    players.rename("Bukvomes", "wa");
    ASSERT_TRUE(bridge.waitFor("took back the nick Bukvomes in " + kRoom)) << bridge.log();
    // The player, now wa in the room, kicks the bridge's occupant. The log names the actor by the
    // room nick wa.
    players.kick("Bukvomes", "Bukvomes", "go away");
    ASSERT_TRUE(bridge.waitFor("kicked from " + kRoom + " by wa (go away); joining again in 0.2 s"))
        << bridge.log();
    // "as Bukvomes" is also a substring of the earlier "as Bukvomes_" join line, so the rejoin is
    // the second match.
    ASSERT_TRUE(bridge.waitFor("joined " + kRoom + " as Bukvomes", 2)) << bridge.log();
    players.say("Bukvomes", "!авторы");
    ASSERT_TRUE(players.waitFor(said("Bukvomes", "Bukvomes", kCredits), kWait)) << players.output();
    // Exactly one such line over the whole run, through the rename and the rejoin.
    EXPECT_EQ(countOf(bridge.log(), "cannot set the subject"), 1u) << bridge.log();
    EXPECT_EQ(players.stop(), 0);
    EXPECT_EQ(bridge.stop(), 0) << bridge.log();
}

TEST(XmppBridgeEndToEnd, AWrongPasswordAndAnUntrustedServerAreToldAndTriedAgainLater) {
    Server server({});
    const std::string port = std::to_string(server.prosody.port());
    QTemporaryDir secrets;
    const std::string wrong = secrets.filePath(QStringLiteral("wrong")).toStdString();
    writeWhole(wrong, "guessed\n");
    QFile::setPermissions(q(wrong), QFileDevice::ReadOwner);

    Bridge guessing(server, freeUdpPort(), freeUdpPort());
    // The wrong password file comes after the base arguments on the command line.
    guessing.start({q("--password-file"), q(wrong), q("--reconnect-delay"), q("0.2")});
    const std::string refused = "cannot connect to 127.0.0.1:" + port +
                                ": the server refused the login as bot@localhost (not-authorized";
    ASSERT_TRUE(guessing.waitFor(refused)) << guessing.log();
    ASSERT_TRUE(guessing.waitFor("; reconnecting in 0.2 s")) << guessing.log();
    ASSERT_TRUE(guessing.waitFor("; reconnecting in 0.4 s")) << guessing.log();
    EXPECT_EQ(guessing.stop(), 0);
    // Each try writes exactly one refusal line, paired with one "reconnecting in" line.
    EXPECT_EQ(countOf(guessing.log(), refused), countOf(guessing.log(), "reconnecting in"))
        << "one line a try: " << guessing.log();
    EXPECT_EQ(countOf(guessing.log(), "guessed"), 0u);

    Bridge untrusting(server, freeUdpPort(), freeUdpPort());
    // Started without the test CA, so verifying the server's certificate fails with openssl's
    // reason.
    untrusting.start({q("--reconnect-delay"), q("0.2")}, false);
    ASSERT_TRUE(untrusting.waitFor("cannot connect to 127.0.0.1:" + port +
                                   ": the TLS certificate of localhost is not accepted: unable to "
                                   "get local issuer certificate; reconnecting in 0.2 s"))
        << untrusting.log();
    EXPECT_EQ(untrusting.stop(), 0);
    EXPECT_EQ(countOf(untrusting.log(), "logged in"), 0u) << untrusting.log();
}

// Five players guess fifty right words at once: every answer reaches every player, the answers
// share messages, and nothing is dropped.
TEST(XmppBridgeEndToEnd, FiftyRightGuessesFromFivePlayersAllGetTheirAnswers) {
    constexpr int kPlayers = 5;
    constexpr int kWordsEach = 10;
    // Fifty distinct words, each also written into the bot's dictionary just below.
    const auto words = wordsOfKinolog(kPlayers * kWordsEach);
    ASSERT_EQ(words.size(), static_cast<std::size_t>(kPlayers * kWordsEach));
    std::string dictionary;
    for (const auto& w : words) {
        dictionary += " " + w + " \r\n";
    }
    std::vector<std::string> names;
    std::vector<Players::Account> accounts;
    for (int i = 0; i < kPlayers; ++i) {
        names.push_back("p" + std::to_string(i));
        accounts.push_back({names.back(), names.back(), "pw-" + names.back()});
    }
    Server server(names);
    Bot bot(dictionary);
    Bridge bridge(server, bot.port, freeUdpPort());
    bridge.start();
    ASSERT_TRUE(bridge.waitFor("joined " + kRoom + " as Bukvomes")) << bridge.log();
    Players players(server.prosody, server.certificates, kRoom, accounts);
    players.start();
    ASSERT_TRUE(players.waitFor("joined p", kWait, kPlayers)) << players.output();
    players.say("p0", "!старт");
    ASSERT_TRUE(players.waitFor("Составляйте слова из букв слова кинолог", kWait, kPlayers))
        << players.output();
    // Round w, player i says word w*5+i, so each of the 50 words is said exactly once.
    for (int w = 0; w < kWordsEach; ++w) {
        for (int i = 0; i < kPlayers; ++i) {
            players.say(names[i], words[w * kPlayers + i]);
        }
    }
    for (int i = 0; i < kPlayers; ++i) {
        SCOPED_TRACE(names[i]);
        // The output is shared by all five clients. Each player gets 10 answers, heard by 5
        // listeners, which makes 50 lines.
        ASSERT_TRUE(players.waitFor(names[i] + ", верно! +1!", kWait, kPlayers * kWordsEach))
            << bridge.log() << players.output();
    }
    std::size_t answerMessages = 0;
    const std::string all = players.output();
    // Splits the output at newlines. A last line without a newline is consumed whole.
    for (std::string_view out = all; !out.empty();) {
        const auto end = out.find('\n');
        const std::string_view line = out.substr(0, end);
        // Counts only the bot's messages as heard by p0 that hold at least one answer.
        answerMessages += line.rfind("said p0 Bukvomes ", 0) == 0 &&
                          line.find(", верно!") != std::string_view::npos;
        out.remove_prefix(end == std::string_view::npos ? out.size() : end + 1);
    }
    // 50 answers, at up to ten per message, make at least 5 messages. The check allows at most
    // 50/5 = 10.
    EXPECT_LE(answerMessages, static_cast<std::size_t>(kPlayers * kWordsEach / 5))
        << "answers waiting together share a message of up to ten lines";
    EXPECT_EQ(countOf(bridge.log(), "dropped"), 0u) << bridge.log();
    EXPECT_EQ(players.stop(), 0);
    EXPECT_EQ(bridge.stop(), 0) << bridge.log();
    EXPECT_EQ(bot.bot.stop(), 0) << bot.bot.errors();
}

// Each unusable command line must exit with code 2 and print exactly one line: the first case
// lacks --room, the second names an unreadable password file.
TEST(XmppBridgeEndToEnd, RefusesAnUnusableCommandLineWithOneLine) {
    const struct {
        QStringList args;
        std::string want;
    } cases[] = {
        {{q("--jid"), q("bot@localhost"), q("--password-file"), q("/nonexistent")},
         "xmppbridge: --room is required (such as слова@conference.example.org); see --help\n"},
        {{q("--jid"), q("bot@localhost"), q("--password-file"), q("/nonexistent"), q("--room"),
          q(kRoom)},
         "xmppbridge: cannot read the password file /nonexistent (--password-file)\n"},
    };
    for (const auto& c : cases) {
        Program bridge("xmppbridge");
        bridge.start(QStringLiteral(XMPPBRIDGE_BINARY), c.args);
        EXPECT_EQ(bridge.finish(kWait), 2);
        EXPECT_EQ(bridge.output(), c.want);
    }
}

}  // namespace

// The bridge end to end: a real IRC server, the real bot and bridge, and a real IRC client
// as the player.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

#include "data/encoding.h"
#include "e2e_support.h"
#include "link/packet.h"
#include "tests/e2e/bot_process.h"
#include "tests/e2e/service_bot.h"
#include "tests/support/cp1251.h"
#include "tests/support/loopback_socket.h"

using namespace std::chrono_literals;

namespace {

// Runs the bridge end to end against real programs: an IRC server on loopback, the bot started the
// way its service starts it, IRC clients as players, and in one test a network with services. Each
// game test starts the server, then the bot, then a bridge pointed at both. It then drives the
// players while waiting for text in the bridge's output and the players' logs, with every wait
// bounded by kWait. The other tests check refusals of bad input by the bridge and the instance
// script, TLS certificate checking and SASL login.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Upper bound on each wait for text in a program's output or a player's log.
constexpr auto kWait = 30s;
// The name without its '#' is what the bot's settings file must record, as the check on
// settings.txt shows.
const std::string kChannel = "#слова";
const std::string kCredits =
    "Игра \"Буквомес\" v2.3. Разработчики ZUR и Mirtel. Автор идеи tovrik48";

/// The bot as its service runs it, for the channel of these tests.
class Bot : public ServiceBot {
public:
    // Each dictionary line pads its word with spaces and ends in CRLF. The scores string uses the
    // same line ends.
    explicit Bot(const std::string& scores = "",
                 const std::string& dictionary = " кино \r\n инок \r\n гол \r\n клин \r\n лог \r\n")
        : ServiceBot(PREPARE_INSTANCE, BUKVOMES_DEFAULTS, {{"IRC_CHANNEL", kChannel}}, scores,
                     dictionary) {}
};

/// The bridge program with the given options after the server, channel and bot.
class Bridge {
public:
    // Holds the four options every run needs, and start appends the test's extras after them.
    Bridge(std::uint16_t serverPort, std::uint16_t botPort, std::uint16_t localPort)
        : m_base{q("--server"),     q("127.0.0.1:" + std::to_string(serverPort)),
                 q("--channel"),    q(kChannel),
                 q("--bot"),        q("127.0.0.1:" + std::to_string(botPort)),
                 q("--local-port"), q(std::to_string(localPort))} {}
    void start(const QStringList& more = {}) {
        // A new Program is made on each call, so a bridge can be started again. log and stop use
        // the current Program, so they need start to have been called first.
        m_program = std::make_unique<Program>("ircbridge");
        m_program->start(QStringLiteral(IRCBRIDGE_BINARY), m_base + more);
    }
    bool waitFor(const std::string& text, std::size_t times = 1) {
        // times counts matching text over the output so far, which is why later joins wait for the
        // 2nd or 3rd occurrence.
        return m_program->waitFor(text, kWait, times);
    }
    std::string log() { return m_program->output(); }
    int stop() { return m_program->stop(); }

private:
    QStringList m_base;
    std::unique_ptr<Program> m_program;
};

// Matches a message line in the player's channel log, where the nick sits between tabs before the
// text.
std::string said(const std::string& nick, const std::string& text) {
    return "\t" + nick + "\t" + text;
}

TEST(IrcBridgeEndToEnd, PlaysAGameAndComesBackFromEveryFault) {
    Ngircd server;
    server.start();
    Bot bot("5=Аня\r\n4=Петя\r\n3=Вова\r\n3=Оля\r\n3=Гена\r\n3=Зоя\r\n");
    // The player holds the bridge's nick at first, and as the channel's first member is its
    // operator.
    Player player("Bukvomes", server.port(), kChannel);
    player.start();
    // The join shows the player holding Bukvomes, so the bridge has to start under another nick.
    ASSERT_TRUE(player.waitForLog("Bukvomes (~player@127.0.0.7) has joined " + kChannel, kWait));

    // The local port is kept so that a second bridge can later use the same port and still be
    // heard by the bot, which keeps running.
    const std::uint16_t localPort = freeUdpPort();
    Bridge bridge(server.port(), bot.port, localPort);
    // The short rejoin and flood intervals keep the kick and standings steps quick. The '0.2 s' in
    // the kick message comes from this option.
    bridge.start({q("--rejoin-delay"), q("0.2"), q("--flood-interval"), q("0.2")});
    // With Bukvomes taken the bridge joins as Bukvomes_. Renicking the player to wa then frees the
    // nick for the bridge to take back.
    ASSERT_TRUE(bridge.waitFor("joined " + kChannel + " as Bukvomes_")) << bridge.log();
    EXPECT_NE(bridge.log().find("the nick Bukvomes is taken"), std::string::npos);
    player.renick("wa");
    ASSERT_TRUE(bridge.waitFor("took back the nick Bukvomes")) << bridge.log();

    // The word comes in bold (the client's log keeps the text without its formatting).
    player.say("!старт");
    ASSERT_TRUE(player.waitForLog(said("Bukvomes", "wa начинает игру!"), kWait)) << player.log();
    ASSERT_TRUE(player.waitForLog(
        said("Bukvomes", "Начинаем! Составляйте слова из букв слова кинолог\n"), kWait))
        << player.log();
    ASSERT_TRUE(player.waitForLog("Bukvomes has changed topic for " + kChannel +
                                      " to \"Начинаем! Составляйте слова из букв слова  кинолог\"",
                                  kWait))
        << player.log();
    player.say("инок");
    // Worked numbers: six players already hold 5, 4 and four times 3 points, so wa with 2 comes
    // seventh.
    ASSERT_TRUE(
        player.waitForLog(said("Bukvomes", "wa, верно! +2! wa всего 2 очк. — 7-е место."), kWait))
        << player.log();
    // The bot's files are in its code page, so the expected text goes through cp().
    EXPECT_NE(bot.bot.readFile("scores.txt").find(cp("2=wa")), std::string::npos);
    EXPECT_NE(bot.bot.readFile("settings.txt").find(cp("Kanal=слова\r\nInterval=60\r\n")),
              std::string::npos)
        << "the instance's settings keep the file's layout";

    // The standings come as seven lines at once, more than the flood bucket lets out together:
    // they share lines.
    player.say("!стат");
    // Both the new player and the last of the given scores must arrive. The ' • ' separator
    // checked next shows that several standings went out on one line.
    ASSERT_TRUE(player.waitForLog("wa>", kWait)) << player.log();
    ASSERT_TRUE(player.waitForLog("Зоя>", kWait)) << player.log();
    EXPECT_NE(player.log().find(" очк. • "), std::string::npos) << player.log();

    // The player, as the channel's operator, kicks the bridge.
    player.say("/kick Bukvomes go away");
    ASSERT_TRUE(
        bridge.waitFor("kicked from " + kChannel + " by wa (go away); joining again in 0.2 s"));
    // The count of 2 includes the first join, whose line 'as Bukvomes_' also contains this text;
    // the rejoin after the kick is the second.
    ASSERT_TRUE(bridge.waitFor("joined " + kChannel + " as Bukvomes", 2)) << bridge.log();

    // The server goes away and comes back: both clients reconnect by themselves.
    server.stop();
    ASSERT_TRUE(bridge.waitFor("reconnecting in")) << bridge.log();
    server.start();
    // The third occurrence is the rejoin after the restart. The player's client rejoins on its
    // own, now under the nick wa.
    ASSERT_TRUE(bridge.waitFor("joined " + kChannel + " as Bukvomes", 3)) << bridge.log();
    ASSERT_TRUE(player.waitForLog("wa (~player@127.0.0.7) has joined " + kChannel, kWait))
        << player.log();
    player.say("гол");
    // гол scores 1 on top of the earlier 2, for a total of 3.
    ASSERT_TRUE(player.waitForLog(said("Bukvomes", "wa, верно! +1! wa всего 3 очк."), kWait))
        << player.log();

    // A bridge started again from the same port is heard by the running bot.
    EXPECT_EQ(bridge.stop(), 0) << bridge.log();
    // Same local port as the stopped bridge: the bot still sends there, so it needs no restart.
    Bridge again(server.port(), bot.port, localPort);
    // A ping goes out after 1 s of silence and gets 1 s to be answered, so a frozen server is
    // given up after 2 s, the figure in the awaited message.
    again.start({q("--ping-after"), q("1"), q("--ping-timeout"), q("1")});
    ASSERT_TRUE(again.waitFor("joined " + kChannel + " as Bukvomes")) << again.log();

    // A server that hangs is noticed by its silence and left; once it answers again the
    // bridge is back.
    server.pause();
    ASSERT_TRUE(again.waitFor("the server has not answered for 2 s; reconnecting in 1 s"))
        << again.log();
    server.resume();
    // Second join for this bridge: its first one, then the one after the hang.
    ASSERT_TRUE(again.waitFor("joined " + kChannel + " as Bukvomes", 2)) << again.log();
    player.say("клин");
    // клин scores 2 more, so 3 + 2 = 5.
    ASSERT_TRUE(player.waitForLog(said("Bukvomes", "wa, верно! +2! wa всего 5 очк."), kWait))
        << player.log();
    EXPECT_EQ(again.stop(), 0) << again.log();
    EXPECT_EQ(bot.bot.stop(), 0) << bot.bot.errors();
}

// Ten players guess at once, each three right words: every answer reaches every player, the
// answers share lines, and nobody is thrown off.
TEST(IrcBridgeEndToEnd, TenPlayersGuessAtOnceAndEveryAnswerReachesThem) {
    constexpr int kPlayers = 10;
    constexpr int kWordsEach = 3;
    // The dictionary holds exactly these words, one for each of the 30 answers.
    const auto words = wordsOfKinolog(kPlayers * kWordsEach);
    ASSERT_EQ(words.size(), static_cast<std::size_t>(kPlayers * kWordsEach));
    std::string dictionary;
    for (const auto& w : words) {
        dictionary += " " + w + " \r\n";
    }
    Ngircd server;
    server.start();
    Bot bot("", dictionary);
    Bridge bridge(server.port(), bot.port, freeUdpPort());
    // The 0.25 s flood interval paces the bridge's output, so answers pile up and must share
    // lines.
    bridge.start({q("--flood-interval"), q("0.25")});
    ASSERT_TRUE(bridge.waitFor("joined " + kChannel + " as Bukvomes")) << bridge.log();

    std::vector<std::unique_ptr<RawPlayer>> players;
    for (int i = 0; i < kPlayers; ++i) {
        players.push_back(std::make_unique<RawPlayer>("p" + std::to_string(i),
                                                      "127.0.0." + std::to_string(11 + i)));
        players.back()->connectTo(server.port(), kChannel);
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::all_of(players.begin(), players.end(),
                               [](const auto& p) { return p->joined(); });
        },
        kWait));
    players[0]->say("!старт");
    // The last player hearing the word in bold shows the game has started and reaches every
    // member.
    ASSERT_TRUE(waitUntil([&] { return players[9]->heardTimes("\x02кинолог\x02") > 0; }, kWait))
        << bridge.log();
    for (int w = 0; w < kWordsEach; ++w) {
        for (int i = 0; i < kPlayers; ++i) {
            // Words go out round by round, word w*10+i to player i, so player 3 says words 3, 13
            // and 23.
            players[i]->say(words[w * kPlayers + i]);
        }
    }
    // True once this player has heard each of the 10 nicks confirmed at least 3 times, at +1 per
    // word.
    auto allAnswered = [&](const RawPlayer& p) {
        for (int i = 0; i < kPlayers; ++i) {
            if (p.heardTimes("p" + std::to_string(i) + ", верно! +1!") < kWordsEach) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::all_of(players.begin(), players.end(),
                               [&](const auto& p) { return allAnswered(*p); });
        },
        kWait))
        << bridge.log();
    std::size_t answerLines = 0;
    for (const auto& line : players[0]->heard()) {
        answerLines += countOf(line, ", верно! +1!") > 0;
    }
    // Thirty answers in fewer than 15 lines means more than two answers per line on average.
    EXPECT_LT(answerLines, static_cast<std::size_t>(kPlayers * kWordsEach / 2))
        << "answers waiting together share a line";
    for (const auto& p : players) {
        EXPECT_TRUE(p->connected());
    }
    // No line may report anything dropped, so pacing must have held every answer back without
    // losing any.
    EXPECT_EQ(countOf(bridge.log(), "dropped"), 0u) << bridge.log();
    EXPECT_EQ(bridge.stop(), 0) << bridge.log();
    EXPECT_EQ(bot.bot.stop(), 0) << bot.bot.errors();
}

// Each unusable command line must end the bridge with exit code 2 and exactly one line of output.
TEST(IrcBridgeEndToEnd, RefusesAnUnusableCommandLineWithOneLine) {
    const struct {
        QStringList args;
        std::string want;
    } cases[] = {
        {{q("--server"), q("127.0.0.1:6667"), q("--channel"), q("слова")},
         "ircbridge: --channel: 'слова' is no channel name (it starts with '#'); see --help\n"},
        {{q("--server"), q("irc.example.net:6667"), q("--channel"), q("#c"), q("--account"), q("a"),
          q("--password-file"), q("/nonexistent")},
         "ircbridge: refusing to send the account password unencrypted to irc.example.net: add "
         "--tls; see --help\n"},
        {{q("--server"), q("127.0.0.1:6667"), q("--channel"), q("#c"), q("--account"), q("a"),
          q("--password-file"), q("/nonexistent")},
         "ircbridge: cannot read the password file /nonexistent (--password-file)\n"},
    };
    // The third case differs from the second only by a loopback server. It passes the encryption
    // check and instead fails on the unreadable file.
    for (const auto& c : cases) {
        Program bridge("ircbridge");
        bridge.start(QStringLiteral(IRCBRIDGE_BINARY), c.args);
        EXPECT_EQ(bridge.finish(kWait), 2);
        EXPECT_EQ(bridge.output(), c.want);
    }
}

// The service's script refuses an environment file the bot could not use, before the bot
// starts with a wrong channel or port.
TEST(IrcBridgeEndToEnd, TheInstanceScriptRefusesWhatTheBotCannotUse) {
    const struct {
        const char* channel;
        const char* room;
        const char* port;
        std::string want;
    } cases[] = {
        {"#日本", "", "1000", "the channel '日本' holds a character Windows-1251 lacks"},
        {"#слова", "", "10x0", "BOT_PORT=10x0 is not a port number"},
        {"#слова", "игра@conference.localhost", "1000",
         "IRC_CHANNEL=#слова and XMPP_ROOM=игра@conference.localhost name different channels"},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, used as the script's working folder.
        QTemporaryDir folder;
        QProcess prepare;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BUKVOMES_DEFAULTS"), QStringLiteral(BUKVOMES_DEFAULTS));
        env.insert(QStringLiteral("IRC_CHANNEL"), QString::fromUtf8(c.channel));
        env.insert(QStringLiteral("XMPP_ROOM"), QString::fromUtf8(c.room));
        env.insert(QStringLiteral("BOT_PORT"), QString::fromUtf8(c.port));
        prepare.setProcessEnvironment(env);
        prepare.setWorkingDirectory(folder.path());
        prepare.start(QStringLiteral(PREPARE_INSTANCE), {});
        ASSERT_TRUE(prepare.waitForFinished(10000));
        // The script exits with code 1 and gives its reason on standard error.
        EXPECT_EQ(prepare.exitCode(), 1);
        EXPECT_NE(prepare.readAllStandardError().toStdString().find(c.want), std::string::npos);
        EXPECT_EQ(readWhole(folder.filePath(QStringLiteral("settings.txt")).toStdString()),
                  readWhole(BUKVOMES_DEFAULTS "/settings.txt"))
            << "the settings are left as they were";
    }
}

TEST(IrcBridgeEndToEnd, ChecksTheServersTlsCertificate) {
    QTemporaryDir certs;
    // Others get read and search rights on the folder, and below they get read on the key, so a
    // process not running as this user can open both files.
    QFile::setPermissions(certs.path(), QFile::permissions(certs.path()) | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    const std::string cert = certs.filePath(QStringLiteral("cert.pem")).toStdString();
    const std::string key = certs.filePath(QStringLiteral("key.pem")).toStdString();
    Program openssl("openssl");
    openssl.start(QStringLiteral("openssl"),
                  {q("req"), q("-x509"), q("-newkey"), q("rsa:2048"), q("-nodes"), q("-days"),
                   q("2"), q("-keyout"), q(key), q("-out"), q(cert), q("-subj"), q("/CN=localhost"),
                   q("-addext"), q("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    ASSERT_EQ(openssl.finish(kWait), 0) << openssl.output();
    QFile::setPermissions(
        q(key), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);

    Ngircd server;
    server.enableTls(cert, key);
    server.start();
    Bot bot;
    Player player("wa", server.port(), kChannel);
    player.start();
    ASSERT_TRUE(player.waitForLog("has joined " + kChannel, kWait));

    // Without the test's CA the certificate is refused, and the bridge keeps trying.
    Bridge untrusting(server.tlsPort(), freeUdpPort(), freeUdpPort());
    // Without --tls-ca the certificate must be refused. Waiting for the message twice shows the
    // bridge retries, 0.1 s apart, and it must never join.
    untrusting.start({q("--tls"), q("--nick"), q("Untrusting"), q("--reconnect-delay"), q("0.1")});
    ASSERT_TRUE(
        untrusting.waitFor("the TLS certificate of 127.0.0.1:" + std::to_string(server.tlsPort()) +
                               " is not accepted: The certificate is self-signed, and untrusted",
                           2))
        << untrusting.log();
    EXPECT_EQ(untrusting.log().find("joined"), std::string::npos);
    EXPECT_EQ(untrusting.stop(), 0);

    const std::uint16_t bridgePort = freeUdpPort();
    Bridge bridge(server.tlsPort(), bot.port, bridgePort);
    // With the certificate as its CA, the same server is accepted. The 1 s ping settings make the
    // hang below quick to notice.
    bridge.start({q("--tls"), q("--tls-ca"), q(cert), q("--ping-after"), q("1"),
                  q("--ping-timeout"), q("1")});
    ASSERT_TRUE(bridge.waitFor("joined " + kChannel + " as Bukvomes")) << bridge.log();
    EXPECT_NE(bridge.log().find("(TLS, "), std::string::npos);
    player.say("!авторы");
    ASSERT_TRUE(player.waitForLog(said("Bukvomes", kCredits), kWait)) << player.log();

    // Only the bot may post through the bridge, and nobody else can fill its log.
    LoopbackSocket stranger;
    for (int i = 0; i < 100; ++i) {
        // Sends 100 channel packets to the bridge's port from a socket that is not the bot's. None
        // may reach the channel or be logged as dropped.
        ASSERT_TRUE(stranger.sendTo(bridgePort, ChannelPacket(cp("слова"), cp("реклама"))));
    }
    player.say("!авторы");
    // times 2 covers the first credits line plus this one, which shows the bridge still relays the
    // bot after those packets.
    ASSERT_TRUE(player.waitForLog(said("Bukvomes", kCredits), kWait, 2)) << player.log();
    EXPECT_EQ(countOf(player.log(), "реклама"), 0u);
    EXPECT_EQ(countOf(bridge.log(), "dropped"), 0u) << bridge.log();

    // A hung server takes the connection (the kernel does) but never does the handshake.
    server.pause();
    ASSERT_TRUE(bridge.waitFor("the server has not answered for 2 s; reconnecting in 1 s"))
        << bridge.log();
    // After 2 s of silence the bridge reconnects in 1 s. The handshake then goes unanswered for 1
    // s, and the next delay has grown from 1 s to 2 s.
    ASSERT_TRUE(bridge.waitFor("no answer from 127.0.0.1:" + std::to_string(server.tlsPort()) +
                               " to the TLS handshake in 1 s; reconnecting in 2 s"))
        << bridge.log();
    server.resume();
    // The second join, after the server thaws.
    ASSERT_TRUE(bridge.waitFor("joined " + kChannel + " as Bukvomes", 2)) << bridge.log();
    EXPECT_EQ(bridge.stop(), 0) << bridge.log();
}

TEST(IrcBridgeEndToEnd, LogsInWithSaslAndPlaysWithoutItWhenTheLoginFails) {
    ServicesNetwork network;
    network.start();
    // The account exists before any bridge starts. The two files differ only in the password they
    // hold.
    network.registerAccount("botacct", "s3cretpw");
    QTemporaryDir secrets;
    const std::string right = secrets.filePath(QStringLiteral("right")).toStdString();
    const std::string wrong = secrets.filePath(QStringLiteral("wrong")).toStdString();
    writeWhole(right, "s3cretpw\n");
    writeWhole(wrong, "guessed\n");
    // The password files are readable by their owner only.
    QFile::setPermissions(q(right), QFileDevice::ReadOwner);
    QFile::setPermissions(q(wrong), QFileDevice::ReadOwner);

    Bot bot;
    Player player("wa", network.port(), kChannel);
    player.start();
    ASSERT_TRUE(player.waitForLog("has joined " + kChannel, kWait)) << player.log();

    const std::uint16_t localPort = freeUdpPort();
    Bridge failing(network.port(), bot.port, localPort);
    // With the wrong password the login fails, and the bridge must still join and relay the bot.
    failing.start({q("--account"), q("botacct"), q("--password-file"), q(wrong)});
    ASSERT_TRUE(
        failing.waitFor("the SASL login as botacct failed (SASL authentication failed); "
                        "going on without logging in"))
        << failing.log();
    ASSERT_TRUE(failing.waitFor("joined " + kChannel + " as Bukvomes")) << failing.log();
    player.say("!авторы");
    ASSERT_TRUE(player.waitForLog(said("Bukvomes", kCredits), kWait)) << player.log();
    EXPECT_EQ(failing.stop(), 0);

    Bridge bridge(network.port(), bot.port, localPort);
    // Same local port again, now with the right password. --verbose puts the wire lines in the
    // log, which makes the masking checkable.
    bridge.start({q("--account"), q("botacct"), q("--password-file"), q(right), q("--verbose")});
    ASSERT_TRUE(bridge.waitFor("logged in to the network's services as botacct")) << bridge.log();
    ASSERT_TRUE(bridge.waitFor("joined " + kChannel + " as Bukvomes")) << bridge.log();
    player.say("!авторы");
    ASSERT_TRUE(player.waitForLog(said("Bukvomes", kCredits), kWait, 2)) << player.log();
    EXPECT_EQ(bridge.stop(), 0);
    EXPECT_EQ(bridge.log().find("s3cretpw"), std::string::npos) << "a password in the log";
    // The password must appear nowhere, while the masked AUTHENTICATE line proves the SASL lines
    // were logged at all.
    EXPECT_NE(bridge.log().find(">> AUTHENTICATE ****"), std::string::npos);
}

}  // namespace

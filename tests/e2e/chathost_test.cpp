// The shipped data played through the real chathost, as a newcomer plays it.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>

#include <fstream>
#include <iterator>

#include "data/encoding.h"
#include "data/linelist.h"
#include "data/phrases.h"
#include "data/text.h"
#include "game/dictionary.h"
#include "game/guess.h"
#include "link/packet.h"
#include "tests/e2e/bot_process.h"
#include "tests/support/cp1251.h"
#include "tests/support/loopback_socket.h"

using namespace std::chrono_literals;

namespace {

std::string utf8(const std::string& bytes) {
    return encoding::toUtf8(bytes);
}

std::string shipped(const std::string& name) {
    std::ifstream in(std::string(BUKVOMES_DEFAULTS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

/// chathost at a terminal-less pipe: lines in, the bot's posts out, without their time.
class ChatHostProcess {
public:
    void start(const QStringList& arguments) {
        m_process.setProgram(QStringLiteral(CHATHOST_BINARY));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        ASSERT_TRUE(m_process.waitForStarted(10000));
    }
    void type(const std::string& line) {
        m_process.write(QByteArray::fromStdString(line + "\n"));
        m_process.waitForBytesWritten(5000);
    }
    /// The next post, "channel: text" (UTF-8), or "" at the deadline.
    std::string next(std::chrono::milliseconds wait) {
        QDeadlineTimer deadline(wait.count());
        while (!m_process.canReadLine()) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                return {};
            }
            m_process.waitForReadyRead(
                static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        }
        std::string line = m_process.readLine().toStdString();
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        const auto bracket = line.find("] ");
        return bracket == std::string::npos ? line : line.substr(bracket + 2);
    }
    /// Ends the input as a script does; chathost's exit code.
    int finish() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished();
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
};

/// Against both programs of the bot.
class ChatHostTest : public ::testing::TestWithParam<BotProgram> {
protected:
    void SetUp() override {
        for (const char* name :
             {"slova.txt", "spisok.txt", "scores.txt", "Fraz.txt", "Admins.txt"}) {
            bot.writeFile(name, shipped(name));
        }
        phrases.SetText(shipped("Fraz.txt"));
        settings =
            replaced(shipped("settings.txt"), "Port=1000", "Port=" + std::to_string(botPort));
    }

    /// Starts the bot and waits until it has answered the port chathost will use.
    void startBot() {
        bot.writeFile("settings.txt", settings);
        bot.start();
        ASSERT_TRUE(bot.waitForError("Listening on UDP port " + std::to_string(botPort), 30s))
            << bot.errors();
        LoopbackSocket probe(hostPort);
        const std::string credits =
            cp("Игра \"Буквомес\" v2.3. Разработчики ZUR и Mirtel. "
               "Автор идеи tovrik48");
        probe.sendTo(botPort,
                     channelMessagePacket({"probe", "10.0.0.9", cp("слова"), cp("!авторы")}));
        const auto answer = probe.receive(10s);
        ASSERT_TRUE(answer && answer->bytes == ChannelPacket(cp("слова"), credits))
            << "the bot never answered: " << bot.errors();
    }

    /// Every answer is read before the input ends, so chathost need not wait long for more.
    QStringList hostArguments() const {
        return {QStringLiteral("--bot"),  QStringLiteral("127.0.0.1:%1").arg(botPort),
                QStringLiteral("--port"), QString::number(hostPort),
                QStringLiteral("--wait"), QStringLiteral("100")};
    }

    std::string phraseText(std::size_t n) const { return utf8(phrase(phrases, n)); }

    std::uint16_t botPort = freeUdpPort();
    std::uint16_t hostPort = freeUdpPort();
    BotProcess bot{GetParam()};
    LineList phrases;
    std::string settings;
    ChatHostProcess host;
};

/// A word of the shipped dictionary made from the letters of `word` and no piece of it.
std::string findGuess(const std::string& word) {
    LineList slova(shipped("slova.txt"));
    Dictionary dictionary(slova);
    for (std::size_t i = 0; i < slova.Count(); ++i) {
        std::string candidate = slova.Get(i);
        candidate = candidate.substr(1, candidate.size() - 2);
        if (candidate.size() >= 3 && FitsLetters(word, candidate) &&
            !text::contains(word, candidate) && dictionary.contains(candidate)) {
            return candidate;
        }
    }
    return {};
}

TEST_P(ChatHostTest, PlaysAGameOnTheShippedData) {
    startBot();
    host.start(hostArguments());
    host.type("!старт");
    EXPECT_EQ(host.next(10s), "слова: Игрок" + phraseText(13));
    const std::string announce = host.next(10s);
    const auto open = announce.find("[url]");
    const auto close = announce.find("[/url]");
    ASSERT_NE(close, std::string::npos) << announce;
    const std::string word = announce.substr(open + 5, close - open - 5);
    EXPECT_EQ(announce, "слова: " + phraseText(2) + "[url]" + word + "[/url]");
    EXPECT_EQ(host.next(10s), "слова (topic): " + phraseText(2) + " " + word);

    const std::string guess = findGuess(cp(word));
    ASSERT_FALSE(guess.empty()) << word;
    const std::string points = std::to_string(Power(2, static_cast<int>(guess.size()) - 3));
    host.type(utf8(guess));
    EXPECT_EQ(host.next(10s), "слова: Игрок" + phraseText(3) + points + "! Игрок всего " + points +
                                  phraseText(4) + "1" + phraseText(5));
    host.type("!стат");
    EXPECT_EQ(host.next(10s), "слова: Игрок>       " + points + phraseText(9));
    host.type("!стоп");
    EXPECT_EQ(host.next(10s), "слова: Игрок" + phraseText(6));
    EXPECT_EQ(host.finish(), 0);
    EXPECT_EQ(bot.readFile("scores.txt"), points + "=" + cp("Игрок") + "\r\n");
    EXPECT_EQ(bot.stop(), 0) << bot.errors();
}

// The echo of the bot's own announcement teaches it its address: from then on a message from
// that address is no play, and the idle stop comes on time. Here the player shares the bot's
// address, so the player's next message is what shows the lesson was learned.
TEST_P(ChatHostTest, LearnsItsOwnAddressFromTheEcho) {
    settings = replaced(settings, "Interval=60", "Interval=2");
    settings = replaced(settings, "SlovDoOstanov=5", "SlovDoOstanov=1");
    startBot();
    QStringList arguments = hostArguments();
    arguments << QStringLiteral("--address") << QStringLiteral("10.0.0.1")
              << QStringLiteral("--bot-address") << QStringLiteral("10.0.0.1");
    host.start(arguments);
    host.type("!старт");
    host.type("!след");
    const std::string nextWord = "слова: " + phraseText(11) + " [url]";
    std::string line;
    do {
        line = host.next(10s);
    } while (!line.empty() && line.rfind(nextWord, 0) != 0);
    ASSERT_FALSE(line.empty()) << "the skip gives a new word";

    // The first timer word comes 50 s after the skip, whatever the Interval; then every 2 s.
    do {
        line = host.next(70s);
    } while (!line.empty() && line.rfind(nextWord, 0) != 0);
    ASSERT_FALSE(line.empty()) << "a timer word";
    host.type("!привет");
    do {
        line = host.next(15s);
    } while (line.rfind("слова (topic)", 0) == 0);
    EXPECT_EQ(line, "слова: " + phraseText(14));
    EXPECT_EQ(host.finish(), 0);
    EXPECT_EQ(bot.stop(), 0) << bot.errors();
}

INSTANTIATE_TEST_SUITE_P(Bots, ChatHostTest,
                         ::testing::Values(BotProgram::Window, BotProgram::Daemon),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace

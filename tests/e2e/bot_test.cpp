// The real program, driven over loopback UDP as its chat host drives it.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "data/encoding.h"
#include "data/settings_schema.h"
#include "link/packet.h"
#include "tests/e2e/bot_process.h"
#include "tests/support/cp1251.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/settings_lines.h"

using namespace std::chrono_literals;

namespace {

std::string botSettings(std::uint16_t port, const std::string& portText = "") {
    return settingsFile(
        {{settings_schema::kWordInTopic, "false"},
         {settings_schema::kPort, portText.empty() ? std::to_string(port) : portText}});
}

/// Each case runs against both programs of the bot: they must send the same packets and
/// write the same files.
class BotTest : public ::testing::TestWithParam<BotProgram> {
protected:
    void writeFixture(const std::string& portText = "") {
        std::string phrases;
        for (int i = 0; i <= 14; ++i) {
            phrases += "P" + std::to_string(i) + "\r\n";
        }
        bot.writeFile("slova.txt", cp(" кино \r\n инок \r\n лог \r\n"));
        bot.writeFile("spisok.txt", cp("кинолог\r\n"));
        bot.writeFile("scores.txt", scores);
        bot.writeFile("settings.txt", botSettings(port, portText));
        bot.writeFile("Fraz.txt", phrases);
        bot.writeFile("Admins.txt", "");
    }

    std::string message(const std::string& nick, const std::string& text) {
        return channelMessagePacket({cp(nick), "10.0.0.7", channel, cp(text)});
    }
    std::string say(const std::string& text) { return ChannelPacket(channel, cp(text)); }

    std::string credits() {
        return say("Игра \"Буквомес\" v2.3. Разработчики ZUR и Mirtel. Автор идеи tovrik48");
    }

    /// Waits until the bot says it listens, then asks for the credits: the bot then knows
    /// its chat host.
    bool waitUntilListening() {
        if (!bot.waitForError("Listening on UDP port " + std::to_string(port), 30s)) {
            return false;
        }
        host.sendTo(port, message("probe", "!авторы"));
        const auto answer = host.receive(5000ms);
        return answer && answer->bytes == credits();
    }

    /// Everything the bot posts in answer to one message. The bot answers its datagrams in
    /// order, so the credits asked for next mark the end without waiting for silence.
    std::vector<std::string> post(const std::string& nick, const std::string& text) {
        host.sendTo(port, message(nick, text));
        host.sendTo(port, message("probe", "!авторы"));
        std::vector<std::string> out;
        while (auto packet = host.receive(5000ms)) {
            if (packet->bytes == credits()) {
                return out;
            }
            out.push_back(packet->bytes);
        }
        ADD_FAILURE() << "the credits asked for after '" << text << "' never came";
        return out;
    }

    /// After a start-up that stopped, the window program stays open until it is asked to end;
    /// the bot without a window ends by itself with status 1, so that a service manager sees
    /// the failure.
    void expectEndAfterAStoppedStartUp() {
        if (GetParam() == BotProgram::Window) {
            EXPECT_EQ(bot.stop(), 0) << bot.errors();
        } else {
            EXPECT_EQ(bot.waitForExit(30s), 1) << bot.errors();
        }
    }

    std::uint16_t port = freeUdpPort();
    std::string channel = cp("слова");
    std::string scores;
    BotProcess bot{GetParam()};
    LoopbackSocket host;
};

TEST_P(BotTest, PlaysAGame) {
    writeFixture();
    bot.start();
    ASSERT_TRUE(waitUntilListening()) << bot.errors();

    using Packets = std::vector<std::string>;
    EXPECT_EQ(post("Петя", "!старт"), (Packets{say("ПетяP13"), say("P2[url]кинолог[/url]")}));
    EXPECT_EQ(post("Петя", "инок"), (Packets{say("ПетяP32! Петя всего 2P41P5")}));
    // A rejected guess gets no answer: the next answer is the standings'.
    host.sendTo(port, message("Аня", "кино"));
    EXPECT_EQ(post("Аня", "!стат"), (Packets{say("Петя>       2P9")}));
    EXPECT_EQ(post("Аня", "!стоп"), (Packets{say("АняP6")}));
    EXPECT_EQ(bot.readFile("scores.txt"), cp("2=Петя\r\n"));

    EXPECT_EQ(bot.stop(), 0) << bot.errors();
    // A good start-up says where it listens, and nothing else comes to standard error.
    EXPECT_EQ(bot.errors(),
              "Listening on UDP port " + std::to_string(port) + ", data in " + bot.folder() + "\n");
}

// The report names the file the start-up stopped at; one more line names every missing one,
// so that one start tells them all.
TEST_P(BotTest, ReportsAMissingDataFileAndStaysDeaf) {
    writeFixture();
    ::unlink((bot.folder() + "/Fraz.txt").c_str());
    ::unlink((bot.folder() + "/Admins.txt").c_str());
    bot.start();
    const std::string all = "Data files missing in " + bot.folder() +
                            ": Fraz.txt, Admins.txt (the shipped ones are in defaults/ in the "
                            "source)\n";
    EXPECT_TRUE(bot.waitForError(all, 30s)) << bot.errors();
    // No endpoint after a failed load: its port is free, and the bot never says it listens.
    EXPECT_NO_THROW(LoopbackSocket{port});
    expectEndAfterAStoppedStartUp();
    EXPECT_EQ(bot.reports(), "Cannot open file \"" + bot.folder() +
                                 "/Fraz.txt\". No such file or directory.\n" + all);
}

TEST_P(BotTest, AnswersHelpAndVersionWithoutADisplayAndStartsNoBot) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        env.remove(QString::fromUtf8(name));
    }
    struct Row {
        const char* argument;
        std::vector<std::string> says;
    };
    const Row rows[] = {
        {"--help",
         {"usage: " + nameOf(GetParam()) + " [--help | --version]\n",
          "It works in the current folder, which holds its six data files:\n"
          "  slova.txt spisok.txt scores.txt settings.txt Fraz.txt Admins.txt\n",
          "\nREADME: README.md in the source\n"}},
        {"-h", {"usage: " + nameOf(GetParam()) + " [--help | --version]\n"}},
        {"--version", {nameOf(GetParam()) + " 2.3\n"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument);
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(bot.folder()));
        program.start(QString::fromStdString(binaryOf(GetParam())),
                      {QString::fromUtf8(row.argument)});
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const std::string out = program.readAllStandardOutput().toStdString();
        for (const std::string& part : row.says) {
            EXPECT_NE(out.find(part), std::string::npos) << out;
        }
        EXPECT_EQ(program.readAllStandardError().toStdString(), "");
    }
}

// The window program leaves its arguments alone and says so; the one without a window, whose
// service must not run on a mistyped line, refuses them.
TEST_P(BotTest, NoOtherArgumentChangesWhatTheBotDoes) {
    writeFixture();
    bot.setArguments({"slova.txt", "--port=17000"});
    bot.start();
    if (GetParam() == BotProgram::Daemon) {
        EXPECT_EQ(bot.waitForExit(30s), 2);
        EXPECT_EQ(bot.errors(),
                  "bukvomesd: it takes no arguments, only its working folder; see --help\n");
        return;
    }
    ASSERT_TRUE(waitUntilListening()) << bot.errors();
    EXPECT_EQ(bot.stop(), 0) << bot.errors();
    const std::string ignoring = "bukvomes: ignoring the argument '";
    const std::string why = "': the bot takes none and works in the current folder; see --help\n";
    EXPECT_EQ(bot.reports(), ignoring + "slova.txt" + why + ignoring + "--port=17000" + why +
                                 "Listening on UDP port " + std::to_string(port) + ", data in " +
                                 bot.folder() + "\n");
}

TEST_P(BotTest, ReportsAPortThatIsNoNumber) {
    writeFixture("abc");
    bot.start();
    EXPECT_TRUE(bot.waitForError("'abc' is not a valid integer value.\n", 30s)) << bot.errors();
    expectEndAfterAStoppedStartUp();
}

TEST_P(BotTest, ReportsAPortThatIsTaken) {
    const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ASSERT_EQ(::bind(taken, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    writeFixture();
    bot.start();
    EXPECT_TRUE(bot.waitForError(
        "Cannot listen on UDP port " + std::to_string(port) + ": Address already in use.\n", 30s))
        << bot.errors();
    expectEndAfterAStoppedStartUp();
    // The box makes the offscreen platform say it cannot pass on size hints; nobody needs that.
    EXPECT_EQ(bot.errors().find("propagateSizeHints"), std::string::npos) << bot.errors();
    ::close(taken);
}

// A bot that heard one chat host first is deaf to every other, and says so once a sender,
// however many datagrams it sends.
TEST_P(BotTest, SaysOnceWhyItIgnoresAnotherHost) {
    writeFixture();
    bot.start();
    ASSERT_TRUE(waitUntilListening()) << bot.errors();

    LoopbackSocket other;
    for (int i = 0; i < 100; ++i) {
        other.sendTo(port, message("Аня", "!авторы"));
    }
    // The bot answers in order: once the chat host has its answer, all hundred were read.
    host.sendTo(port, message("Петя", "!авторы"));
    const auto answer = host.receive(5000ms);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->bytes, credits());
    EXPECT_FALSE(other.receive(0ms));
    EXPECT_EQ(bot.stop(), 0) << bot.errors();
    EXPECT_EQ(bot.reports(),
              "Listening on UDP port " + std::to_string(port) + ", data in " + bot.folder() +
                  "\nIgnoring datagrams from 127.0.0.1:" + std::to_string(other.port()) +
                  ": this bot answers only the chat host it heard first, "
                  "127.0.0.1:" +
                  std::to_string(host.port()) + "; restart the bot to play from another\n");
}

// A skip does not sort: the first change after a start, when it is a skip, saves the lines in
// the order they were read, with only the skipper's line changed or added.
TEST_P(BotTest, AFirstSkipAfterAStartSavesTheLinesInTheOrderTheyWereRead) {
    scores = cp("4=Боб\r\n12=Петя\r\n5=Ваня\r\n9=БОБ\r\n");
    writeFixture();
    bot.start();
    ASSERT_TRUE(waitUntilListening()) << bot.errors();

    post("2", "!старт");
    EXPECT_EQ(post("2", "!след"),
              (std::vector<std::string>{say("2 -10P10"), say("P11 [url]кинолог[/url]")}));
    EXPECT_EQ(bot.readFile("scores.txt"), scores + "-10=2\r\n");
    // The next guess sorts the table, and its save writes that order.
    EXPECT_EQ(post("Ваня", "инок"), (std::vector<std::string>{say("ВаняP32! Ваня всего 7P43P5")}));
    EXPECT_EQ(bot.readFile("scores.txt"), cp("12=Петя\r\n9=БОБ\r\n7=Ваня\r\n4=Боб\r\n-10=2\r\n"));
    EXPECT_EQ(bot.stop(), 0) << bot.errors();
}

/// The service manager's side of a unit of Type=notify: a datagram socket of the test's own,
/// which the bot finds in NOTIFY_SOCKET.
class NotifySocket {
public:
    NotifySocket() {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = m_dir.filePath(QStringLiteral("notify")).toStdString();
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        m_path = path;
        if (m_fd < 0 ||
            ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot bind the notify socket " + path);
        }
    }
    ~NotifySocket() { ::close(m_fd); }
    const std::string& path() const { return m_path; }
    /// The next message, or nullopt at the deadline.
    std::optional<std::string> receive(std::chrono::milliseconds wait) const {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(wait.count())) != 1) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        return n < 0 ? std::nullopt : std::optional<std::string>(std::string(buffer, n));
    }

private:
    QTemporaryDir m_dir;
    std::string m_path;
    int m_fd = -1;
};

/// Only the bot without a window runs as a service.
using ServiceTest = BotTest;

// The unit counts the bot started only when it is told so: once the endpoint is open, never
// after a start-up that stopped, which ends the bot with status 1 instead.
TEST_P(ServiceTest, TellsTheServiceManagerItIsReadyOnceItListens) {
    NotifySocket manager;
    bot.setEnvironment("NOTIFY_SOCKET", manager.path());
    writeFixture();
    bot.start();
    const auto ready = manager.receive(30s);
    ASSERT_TRUE(ready) << bot.errors();
    EXPECT_EQ(*ready, "READY=1\nSTATUS=Listening on UDP port " + std::to_string(port) +
                          ", data in " + bot.folder());
    host.sendTo(port, message("probe", "!авторы"));
    const auto answer = host.receive(5000ms);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->bytes, credits());
    EXPECT_EQ(bot.stop(), 0) << bot.errors();
    EXPECT_FALSE(manager.receive(0ms));
}

TEST_P(ServiceTest, SaysNothingToTheServiceManagerWhenItsStartUpStops) {
    NotifySocket manager;
    bot.setEnvironment("NOTIFY_SOCKET", manager.path());
    writeFixture();
    ::unlink((bot.folder() + "/Fraz.txt").c_str());
    bot.start();
    EXPECT_EQ(bot.waitForExit(30s), 1) << bot.errors();
    EXPECT_FALSE(manager.receive(0ms));
}

INSTANTIATE_TEST_SUITE_P(Daemon, ServiceTest, ::testing::Values(BotProgram::Daemon),
                         [](const auto& info) { return nameOf(info.param); });

INSTANTIATE_TEST_SUITE_P(Bots, BotTest, ::testing::Values(BotProgram::Window, BotProgram::Daemon),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace

// The chathost program itself, driven through its standard input against a socket of the
// test's own that plays the bot, on loopback only.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "data/encoding.h"
#include "link/packet.h"
#include "tests/support/cp1251.h"
#include "tests/support/loopback_socket.h"

namespace {

using Clock = std::chrono::steady_clock;
// Every wait in these tests, for a datagram or for the program's exit, is bounded by this, so a
// hung chathost fails a test instead of stalling the run.
constexpr auto kDeadline = std::chrono::seconds(10);

int remainingMs(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    // Clamped at 0, so a passed deadline reads as no time left rather than a negative count.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

/// The bot's side on 127.0.0.1: it answers whoever sent to it last.
class FakeBot {
public:
    std::uint16_t port() const { return m_socket.port(); }
    std::uint16_t peerPort() const { return m_peerPort; }
    void close() { m_socket.close(); }

    std::optional<std::string> receive() {
        auto got = m_socket.receive(kDeadline);
        if (!got) {
            return std::nullopt;
        }
        // The sender's port is kept so that answer goes back to the port chathost sent from.
        m_peerPort = got->port;
        return std::move(got->bytes);
    }
    void answer(const std::string& packet) { m_socket.sendTo(m_peerPort, packet); }

private:
    LoopbackSocket m_socket;
    std::uint16_t m_peerPort = 0;
};

/// The program with its three standard streams on pipes.
class Chathost {
public:
    // args holds only the options; the child puts the program path in front as argv[0].
    explicit Chathost(std::vector<std::string> args) {
        int in[2], out[2], err[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(pipe(err), 0);
        // In the child, where fork returns 0, the pipe ends become descriptors 0, 1 and 2; the
        // parent keeps the write end of input and the read ends of output and error.
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            // All six copies are closed; a child that kept in[1] open would hold a write end of
            // its own input pipe, and closeInput would never bring it end of file.
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
                ::close(fd);
            }
            args.insert(args.begin(), CHATHOST_PATH);
            std::vector<char*> argv;
            for (auto& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            execv(CHATHOST_PATH, argv.data());
            // execv returns only on failure; _exit then ends the child without running the exit
            // handlers copied from the test process.
            _exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        m_in = in[1];
        m_out = out[0];
        m_err = err[0];
    }
    ~Chathost() {
        // Input is closed first, so a child still reading gets end of file.
        closeInput();
        // A child that waitForExit has not reaped is killed and reaped here, so no zombie outlives
        // the test.
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        ::close(m_out);
        ::close(m_err);
    }

    void type(const std::string& utf8Lines) {
        ASSERT_EQ(write(m_in, utf8Lines.data(), utf8Lines.size()),
                  static_cast<ssize_t>(utf8Lines.size()));
    }
    void closeInput() {
        if (m_in >= 0) {
            ::close(m_in);
            m_in = -1;
        }
    }

    /// Exit status once the program has ended (reading its output meanwhile), or -1.
    int waitForExit() {
        const auto until = Clock::now() + kDeadline;
        for (;;) {
            pollfd p[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
            // Each round waits at most 20 ms, so the exit is checked often even when the program
            // prints nothing.
            poll(p, 2, 20);
            // Both pipes are drained every round, so a program printing much output does not block
            // on a full pipe before it can exit.
            drain(m_out, m_stdout);
            drain(m_err, m_stderr);
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_status = status;
                // A last drain picks up what was written between the previous drain and the exit.
                drain(m_out, m_stdout);
                drain(m_err, m_stderr);
                // A program ended by a signal gets 128 plus its number, as shells report it:
                // SIGKILL gives 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (remainingMs(until) == 0) {
                return -1;
            }
        }
    }
    const std::string& output() const { return m_stdout; }
    const std::string& errors() const { return m_stderr; }

private:
    static void drain(int fd, std::string& into) {
        // Non-blocking, read returns -1 once the pipe is empty instead of waiting, and 0 at end of
        // file; either ends the loop.
        fcntl(fd, F_SETFL, O_NONBLOCK);
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) {
            into.append(buf, static_cast<std::size_t>(n));
        }
    }

    pid_t m_pid = -1;
    int m_in = -1, m_out = -1, m_err = -1;
    // Set once the child is reaped; the destructor kills only when it is empty.
    std::optional<int> m_status;
    std::string m_stdout, m_stderr;
};

// A numeric host, so the bot address that chathost prints can be searched for with this same
// string.
std::string botArg(const FakeBot& bot) {
    return "127.0.0.1:" + std::to_string(bot.port());
}

// Every run gives its own port, so that runs side by side do not meet on the fixed default.
TEST(ChathostProgram, SendsTypedLinesShowsTheBotsPostAndEchoesIt) {
    FakeBot bot;
    // --port 0 lets chathost bind any free local port, so side-by-side runs do not collide.
    Chathost host({"--bot", "localhost:" + std::to_string(bot.port()), "--port", "0", "--nick",
                   "Петя", "--wait", "300"});
    host.type("кот\n");

    const auto said = bot.receive();
    ASSERT_TRUE(said);
    // The typed UTF-8 line arrives in Windows-1251, with the default address and channel.
    EXPECT_EQ(extractChatMessage(*said),
              (ChatMessage{cp("Петя"), "10.0.0.2", cp("слова"), cp("кот")}));

    // A channel post from the bot must come back as an echo under the bot's default nick and
    // address.
    bot.answer(ChannelPacket(cp("слова"), cp("Петя, верно! +1")));
    const auto echo = bot.receive();
    ASSERT_TRUE(echo);
    EXPECT_EQ(extractChatMessage(*echo),
              (ChatMessage{cp("Буквомес"), "10.0.0.1", cp("слова"), cp("Петя, верно! +1")}));
    // A topic is only printed, not echoed, so nothing more is received for it.
    bot.answer(TypedPacket(cp("слова"), cp("Текущее слово: кот"), kTopicType));

    // Closing input ends chathost's session; its printed posts are then read as it exits.
    host.closeInput();
    EXPECT_EQ(host.waitForExit(), 0) << host.errors();
    EXPECT_NE(host.output().find("] слова: Петя, верно! +1\n"), std::string::npos) << host.output();
    EXPECT_NE(host.output().find("] слова (topic): Текущее слово: кот\n"), std::string::npos)
        << host.output();
}

TEST(ChathostProgram, ReportsABotThatRefusesAndFailsTheRun) {
    FakeBot closed;
    const std::string target = botArg(closed);
    // The port number is kept in target after the close.
    closed.close();  // nothing listens on the port any more: ICMP port unreachable
    Chathost host({"--bot", target, "--port", "0", "--wait", "300"});
    host.type("кот\nкит\n");
    host.closeInput();
    // A refused port fails the run with status 1 and is not reported as silence.
    EXPECT_EQ(host.waitForExit(), 1);
    EXPECT_NE(host.errors().find("not reachable: connection refused"), std::string::npos)
        << host.errors();
    EXPECT_EQ(host.errors().find("no answer"), std::string::npos) << host.errors();
}

// Many messages rightly get no answer; silence alone is no failure and no "unreachable".
TEST(ChathostProgram, TellsSilenceFromAClosedPort) {
    FakeBot silent;
    Chathost host({"--bot", botArg(silent), "--port", "0", "--wait", "200"});
    host.type("!стат\n");
    // The message arrives but is never answered; after its 200 ms wait chathost reports silence
    // and still exits 0.
    ASSERT_TRUE(silent.receive());
    host.closeInput();
    EXPECT_EQ(host.waitForExit(), 0);
    EXPECT_NE(host.errors().find("no answer from the bot at " + botArg(silent) + " to 1 message"),
              std::string::npos)
        << host.errors();
    // "reachable" also matches "not reachable", so neither wording may appear.
    EXPECT_EQ(host.errors().find("reachable"), std::string::npos) << host.errors();
}

TEST(ChathostProgram, RefusesUnencodableTextButSendsTheRest) {
    FakeBot bot;
    Chathost host({"--bot", botArg(bot), "--port", "0", "--wait", "200", "--no-echo"});
    // The first line cannot be written in Windows-1251, so only the second reaches the bot.
    host.type("日本\nкот\n");
    const auto said = bot.receive();
    ASSERT_TRUE(said);
    EXPECT_EQ(extractChatMessage(*said).Text, cp("кот"));
    // The answer keeps the run from also counting as silence; the refused line alone makes the
    // status 1.
    bot.answer(ChannelPacket(cp("слова"), cp("ответ")));
    host.closeInput();
    EXPECT_EQ(host.waitForExit(), 1);
    EXPECT_NE(host.errors().find("not sent: '日本'"), std::string::npos) << host.errors();
}

// The bot answers only the address and port it heard from first, so a later run must come
// from the same port to be heard.
TEST(ChathostProgram, SendsFromTheGivenLocalPort) {
    FakeBot bot;
    FakeBot spare;  // a port known to be free once released
    const std::string port = std::to_string(spare.port());
    // Closed so chathost can bind this port; spare.port() still returns the number.
    spare.close();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Both runs bind the same port, so the first must release it on exit for the second to
        // start.
        Chathost host({"--bot", botArg(bot), "--port", port, "--wait", "100", "--no-echo"});
        host.type("кот\n");
        ASSERT_TRUE(bot.receive());
        // peerPort is the source port of the datagram, showing chathost sent from the port it was
        // given.
        EXPECT_EQ(bot.peerPort(), spare.port());
        // Answered, so chathost reports no silence and exits 0.
        bot.answer(ChannelPacket("c", "t"));
        host.closeInput();
        EXPECT_EQ(host.waitForExit(), 0) << host.errors();
    }
}

TEST(ChathostProgram, ABadCommandLineGetsOneLineAndExitsTwo) {
    // A bot address without a port, an unknown option and an option missing its value.
    const std::vector<std::string> mistakes[] = {{"--bot", "nowhere"}, {"--colour"}, {"--nick"}};
    for (const auto& args : mistakes) {
        SCOPED_TRACE(args.front());
        Chathost host(args);
        EXPECT_EQ(host.waitForExit(), 2);
        const std::string& e = host.errors();
        EXPECT_EQ(e.find("chathost: "), 0u) << e;
        // The message names the offending option, here always the first argument.
        EXPECT_NE(e.find(args.front()), std::string::npos) << e;
        EXPECT_NE(e.find("; see --help\n"), std::string::npos) << e;
        // The whole error output is one line.
        EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
    }
}

}  // namespace

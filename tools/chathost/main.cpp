// chathost: a stand-in chat host for the bot, for a person at a terminal or a script; see kUsage.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tools/chathost/chathost_logic.h"
#include "tools/hostcore/bot_socket.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns local time as "HH:MM:SS"; its eight characters and the terminator fit the 16-byte
// buffer. localtime_r writes into the caller's tm instead of a shared static one.
std::string timeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
    return buf;
}

// Drives one run. It polls the socket and standard input, passes each line or datagram to the
// Session, carries out the Output, and keeps the counters judgeRun needs. The socket is borrowed
// and must outlive the Host.
class Host {
public:
    Host(const chathost::Options& options, hostcore::BotSocket& socket)
        : m_options(options),
          m_session(options),
          m_socket(socket),
          m_peer(options.botHost + ":" + std::to_string(options.botPort)) {}

    // While input is open, poll waits with no timeout. After input ends, the loop keeps receiving
    // until the bot has been quiet for waitMs, counted from the later of the end of input and the
    // last datagram. With waitMs 1500 and a datagram 400 ms ago, poll waits at most 1100 ms.
    int run() {
        const bool interactive = isatty(STDIN_FILENO) != 0;
        if (interactive) {
            note("talking to the bot at " + m_peer + " from local port " +
                 std::to_string(m_options.localPort) + " in " + m_session.channel() + " as " +
                 m_session.nick() + "; /help lists the commands");
        }
        bool inputOpen = true;
        Clock::time_point quietSince = Clock::now();
        for (;;) {
            pollfd fds[2] = {{m_socket.handle(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
            int timeout = -1;
            if (!inputOpen) {
                const auto waited =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quietSince)
                        .count();
                if (waited >= m_options.waitMs) {
                    break;
                }
                timeout = static_cast<int>(m_options.waitMs - waited);
            }
            // After input ends only the socket is polled. An interrupted poll simply goes round
            // the loop again.
            if (poll(fds, inputOpen ? 2 : 1, timeout) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                note(std::string("poll failed: ") + std::strerror(errno));
                return 2;
            }
            // Any event on the socket, error bits included, leads to one receive attempt; only a
            // datagram that actually arrives restarts the quiet period.
            if (fds[0].revents != 0 && receive()) {
                quietSince = Clock::now();
            }
            if (inputOpen && fds[1].revents != 0) {
                switch (readInput()) {
                    case Input::More:
                        break;
                    case Input::End:
                        inputOpen = false;
                        quietSince = Clock::now();
                        break;
                    case Input::Quit:
                        // /quit leaves at once, skipping the quiet wait and any lines still
                        // buffered.
                        return finish();
                }
            }
        }
        return finish();
    }

private:
    enum class Input { More, End, Quit };

    static void note(const std::string& text) {
        std::cerr << "chathost: " << text << '\n';
        std::cerr.flush();
    }

    // Writes lines, then notes, then sends the packets in order. A refused line sets m_failed for
    // the rest of the run, and a packet counts as sent only when the socket reports Done.
    void apply(const chathost::Session::Output& out) {
        for (const auto& line : out.lines) {
            std::cout << line << '\n';
        }
        std::cout.flush();
        for (const auto& n : out.notes) {
            note(n);
        }
        m_failed = m_failed || out.refused;
        for (const auto& packet : out.packets) {
            const auto result = m_socket.send(packet);
            if (result == hostcore::BotSocket::Result::Done) {
                ++m_sent;
            } else {
                socketError(result, "send");
            }
        }
    }

    // A refused port is reported only once, however many sends or receives run into it. Every
    // other failure prints errno's text each time.
    void socketError(hostcore::BotSocket::Result result, const char* what) {
        if (result == hostcore::BotSocket::Result::Refused) {
            if (m_refused) {
                return;  // said once is enough
            }
            m_refused = true;
            note("the bot at " + m_peer +
                 " is not reachable: connection refused (nothing listens on that port)");
        } else {
            note(std::string(what) + " failed: " + std::strerror(errno));
        }
    }

    // True when a datagram came in.
    bool receive() {
        std::string datagram;
        const auto result = m_socket.receive(datagram);
        if (result != hostcore::BotSocket::Result::Done) {
            if (result != hostcore::BotSocket::Result::Nothing) {
                socketError(result, "receive");
            }
            return false;
        }
        ++m_received;
        apply(m_session.onDatagram(datagram, timeOfDay()));
        return true;
    }

    // Reads up to 4096 bytes at a time and keeps any unfinished line in m_pending, so a line split
    // across reads is handled whole. For example, reading "hi\nyo" handles "hi" and keeps "yo".
    Input readInput() {
        char buf[4096];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0) {
            // EINTR and EAGAIN mean no data yet, not the end of input. Any other read error ends
            // input as if it had been closed.
            if (errno == EINTR || errno == EAGAIN) {
                return Input::More;
            }
            note(std::string("reading the input failed: ") + std::strerror(errno));
            return Input::End;
        }
        if (n == 0) {
            if (!m_pending.empty()) {
                // A last line with no '\n' is still handled at end of input. Clearing after the
                // move leaves m_pending empty whatever state the move left it in.
                const std::string last = std::move(m_pending);
                m_pending.clear();
                if (handleLine(last)) {
                    return Input::Quit;
                }
            }
            return Input::End;
        }
        m_pending.append(buf, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = m_pending.find('\n')) != std::string::npos) {
            const std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (handleLine(line)) {
                return Input::Quit;
            }
        }
        return Input::More;
    }

    // True when the line asks to quit.
    bool handleLine(const std::string& line) {
        const auto out = m_session.onInputLine(line);
        apply(out);
        return out.quit;
    }

    // Reached both on /quit and after the quiet wait; the verdict's status becomes the exit
    // status.
    int finish() {
        const auto verdict = chathost::judgeRun({m_sent, m_received, m_refused, m_failed}, m_peer);
        if (!verdict.note.empty()) {
            note(verdict.note);
        }
        return verdict.status;
    }

    chathost::Options m_options;
    chathost::Session m_session;
    hostcore::BotSocket& m_socket;
    std::string m_peer;
    std::string m_pending;  // input after the last line end
    std::size_t m_sent = 0;
    std::size_t m_received = 0;
    bool m_refused = false;
    bool m_failed = false;
};

}  // namespace

// Exits 0 for help and 2 for a command-line error or a socket that cannot be set up; otherwise the
// status comes from Host::run.
int main(int argc, char** argv) {
    const auto parsed = chathost::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.options.help) {
        std::cout << chathost::kUsage;
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "chathost: " << parsed.error << "; see --help\n";
        return 2;
    }
    const chathost::Options& o = parsed.options;
    std::unique_ptr<hostcore::BotSocket> socket;
    try {
        socket = std::make_unique<hostcore::BotSocket>(o.botHost, o.botPort, o.localPort);
    } catch (const hostcore::BotSocketError& e) {
        // A name lookup failure is printed on its own. Other setup failures also name the bot
        // address and the local port involved.
        if (e.step() == hostcore::BotSocketError::Step::Resolve) {
            std::cerr << "chathost: " << e.what() << '\n';
            return 2;
        }
        std::cerr << "chathost: cannot set up the socket to " << o.botHost << ':' << o.botPort
                  << " (local port " << o.localPort << ", " << e.what() << ")\n";
        // EADDRINUSE means the local port, fixed by default, is already bound.
        if (e.error() == EADDRINUSE) {
            std::cerr << "chathost: local port " << o.localPort
                      << " is in use, most likely by another chathost: leave that one first (a "
                         "bot answers only the chat host it heard first), or give another "
                         "bot's run another --port\n";
        }
        return 2;
    }
    return Host(o, *socket).run();
}

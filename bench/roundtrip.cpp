// The real bot against a bare C echo on loopback, alternated round by round: the median round
// trip of "!авторы" and the answers a second with 32 requests in flight, each as bot/echo.
// With --strace or --perf it also counts the bot's system calls per answered datagram.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "tests/support/loopback_socket.h"

namespace {

using namespace bench;
using namespace std::chrono_literals;

// One side of the comparison: its socket and what each round measured for it.
struct Target {
    const char* name;
    std::uint16_t port;
    Peer peer;
    std::vector<double> roundTrips;  // microseconds
    std::vector<double> rates;       // answers a second
    // Requests that got no answer within the wait, added up across all rounds.
    long lost = 0;
};

// Resends the request every 20 ms for up to 30 s until the first answer comes. It then drains
// answers to the earlier resends, stopping after 50 ms of silence, so that they do not land in the
// timed rounds.
bool waitForAnswer(Target& t, const std::string& request) {
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline) {
        t.peer.send(t.port, request);
        if (t.peer.receive(20ms)) {
            while (t.peer.receive(50ms)) {
            }
            return true;
        }
    }
    return false;
}

void oneAtATime(Target& t, const std::string& request, int count) {
    for (int i = 0; i < count; ++i) {
        // Each trip runs from the send to the answer; if no answer comes within 1 s, the request
        // counts as lost and no time is recorded.
        const auto start = Clock::now();
        t.peer.send(t.port, request);
        if (t.peer.receive(1s)) {
            t.roundTrips.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        } else {
            ++t.lost;
        }
    }
}

/// Keeps `window` requests in flight until `count` answers came; a stall counts the requests
/// in flight as lost and starts the window again.
long inFlight(Target& t, const std::string& request, int window, long count) {
    long sent = 0;
    long answered = 0;
    const auto start = Clock::now();
    // Fills the window first, or sends all of them if the count is smaller than the window.
    for (; sent < window && sent < count; ++sent) {
        t.peer.send(t.port, request);
    }
    while (answered < count) {
        // Each answer frees one slot, which is refilled at once while the count is not yet
        // reached, so the window stays full.
        if (t.peer.receive(200ms)) {
            ++answered;
            if (sent < count) {
                t.peer.send(t.port, request);
                ++sent;
            }
            continue;
        }
        // After 200 ms of silence, everything unanswered counts as lost and the window is sent
        // again. Example: window 32, sent 1000, answered 990 gives lost += 10, then sent goes back
        // to 990 and 32 new requests follow.
        t.lost += sent - answered;
        sent = answered;
        for (int i = 0; i < window && sent < count; ++i, ++sent) {
            t.peer.send(t.port, request);
        }
    }
    // The stall waits are inside this time, so losses lower the rate.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    t.rates.push_back(static_cast<double>(answered) / seconds);
    return answered;
}

/// perf stat -x, output: calls per system call, "all" for every call.
std::map<std::string, long> readPerfCounts(const std::string& path) {
    std::map<std::string, long> calls;
    std::istringstream lines(readFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream csv(line);
        for (std::string field; std::getline(csv, field, ',');) {
            fields.push_back(field);
        }
        // Only rows whose first field starts with a digit are kept; headers and uncounted rows are
        // skipped. Example: "1234,,syscalls:sys_enter_sendto" gives sendto 1234, and
        // raw_syscalls:sys_enter goes to "all".
        if (fields.size() < 3 || fields[0].empty() ||
            !std::isdigit(static_cast<unsigned char>(fields[0][0]))) {
            continue;
        }
        const std::string& event = fields[2];
        const std::string prefix = "syscalls:sys_enter_";
        const std::string call = event.rfind(prefix, 0) == 0 ? event.substr(prefix.size()) : "all";
        calls[call] += std::atol(fields[0].c_str());
    }
    return calls;
}

/// strace -c's table: calls per system call.
std::map<std::string, long> readCounts(const std::string& path) {
    std::map<std::string, long> calls;
    std::istringstream lines(readFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        // A strace -c row has 5 words, or 6 when an errors column is filled, and the calls count
        // is the fourth. Example: "45.00 0.001 2 500 sendto" adds 500 to sendto. Header and total
        // rows are skipped.
        if ((w.size() == 5 || w.size() == 6) && w.back() != "total" && w.back() != "syscall" &&
            std::isdigit(static_cast<unsigned char>(w[0][0]))) {
            calls[w.back()] += std::atol(w[3].c_str());
        }
    }
    return calls;
}

/// Counts of system calls per answered datagram while the bot answers one request at a time
/// and with 32 in flight. strace -c names every call but slows the bot, so that requests pile
/// up; perf's tracepoints count without that, for the calls that matter.
void countCalls(Target& bot, pid_t pid, const Folder& folder, const std::string& request,
                bool usePerf) {
    const struct {
        const char* name;
        int window;
        long count;
    } modes[] = {{"one at a time", 1, 3000}, {"32 in flight", 32, 20000}};
    const std::string out = folder.file("counts.txt");
    for (const auto& mode : modes) {
        std::vector<std::string> arguments;
        std::string tool;
        if (usePerf) {
            tool = "perf";
            // -p attaches the tool to the bot that is already running, rather than starting a new
            // one.
            arguments = {"stat", "-x,", "-o", out, "-p", std::to_string(pid), "-e"};
            std::string events = "raw_syscalls:sys_enter";
            for (const char* call : {"recvfrom", "sendto", "poll", "ppoll", "read", "write",
                                     "ioctl", "getsockopt", "newfstatat"}) {
                events += std::string(",syscalls:sys_enter_") + call;
            }
            arguments.push_back(events);
        } else {
            tool = "strace";
            arguments = {"-c", "-f", "-o", out, "-p", std::to_string(pid)};
        }
        Child counter("/usr/bin/" + tool, arguments, folder.path(), tool + ".log");
        // The tool is given time to attach before the first request.
        std::this_thread::sleep_for(1s);  // attached before the first request
        const long answered = inFlight(bot, request, mode.window, mode.count);
        std::this_thread::sleep_for(200ms);
        ::kill(counter.pid(), SIGINT);
        int status = 0;
        ::waitpid(counter.pid(), &status, 0);
        counter.forget();
        std::map<std::string, long> calls = usePerf ? readPerfCounts(out) : readCounts(out);
        long total = 0;
        // perf's "all" is the raw total of every call, so the named calls are a part of it; strace
        // has no such total, so the named calls are summed.
        if (usePerf) {
            total = calls["all"];
            calls.erase("all");
        } else {
            for (const auto& [name, n] : calls) {
                total += n;
            }
        }
        const double per = static_cast<double>(answered);
        std::printf("%s, %s: %.2f system calls per answered datagram (%ld answers)\n", tool.c_str(),
                    mode.name, static_cast<double>(total) / per, answered);
        for (const auto& [name, n] : calls) {
            if (n > 0) {
                std::printf("  %-18s %6.2f\n", name.c_str(), static_cast<double>(n) / per);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " BOT ECHO [--rounds N] [--strace] [--perf]\n";
        return 2;
    }
    int rounds = 10;
    bool strace = false;
    bool perf = false;
    // Options are read from the third argument on; unknown ones are ignored, and --rounds needs a
    // value after it.
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (arg == "--strace") {
            strace = true;
        } else if (arg == "--perf") {
            perf = true;
        }
    }
    Folder folder;
    // Each side gets its own free port; only the bot's goes into the settings file, while the echo
    // takes its port as an argument.
    Target bot{"bot", freeUdpPort(), {}, {}, {}};
    Target echo{"echo", freeUdpPort(), {}, {}, {}};
    prepareWorkFolder(folder, bot.port);
    Child botProcess(argv[1], {}, folder.path(), "bot.log");
    Child echoProcess(argv[2], {std::to_string(echo.port)}, folder.path(), "echo.log");

    const std::string request = channelMessage("bench", win1251("!авторы"));
    // Neither side is measured until both answer.
    for (Target* t : {&bot, &echo}) {
        if (!waitForAnswer(*t, request)) {
            std::cerr << t->name << " does not answer; see " << folder.path() << "\n";
            return 1;
        }
    }
    // Bot and echo alternate within each round, so changes in the machine's load fall on both
    // alike. Each round gives each side 500 single trips and a rate over 5000 answers at 32 in
    // flight.
    for (int round = 0; round < rounds; ++round) {
        for (Target* t : {&bot, &echo}) {
            oneAtATime(*t, request, 500);
            inFlight(*t, request, 32, 5000);
        }
    }
    const double botTrip = median(bot.roundTrips);
    const double echoTrip = median(echo.roundTrips);
    const double botRate = median(bot.rates);
    const double echoRate = median(echo.rates);
    std::printf("round trip, median: bot %.1f us, echo %.1f us, ratio %.2f\n", botTrip, echoTrip,
                botTrip / echoTrip);
    std::printf("32 in flight, median: bot %.0f/s, echo %.0f/s, ratio %.2f\n", botRate, echoRate,
                botRate / echoRate);
    std::printf("lost: bot %ld, echo %ld\n", bot.lost, echo.lost);
    // Calls are counted after the timed rounds, so the tracer's slowdown does not reach the
    // medians.
    if (strace) {
        countCalls(bot, botProcess.pid(), folder, request, false);
    }
    if (perf) {
        countCalls(bot, botProcess.pid(), folder, request, true);
    }
    return 0;
}

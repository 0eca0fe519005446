// Start-up of the real bot programs with dictionaries of growing size, side by side: the time
// to the first answer, the first guess against the later ones, and the peak resident size,
// with a bare Qt Core program as the floor under them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "data/data_files.h"
#include "tests/support/loopback_socket.h"

namespace {

using namespace bench;
using namespace std::chrono_literals;

// Words of "кинолог" that are no piece of it, so each is judged against the dictionary.
const char* const kGuesses[] = {"инок", "клин", "кило", "лоно", "гол", "кол"};

struct Case {
    const char* name;
    long words;            // random words, when bytes is 0; none: the shipped dictionary
    std::uintmax_t bytes;  // dictionary size to reach instead
};

/// Random lower-case words of 3 to 12 letters, one a line as the shipped dictionary has them,
/// then the guesses.
std::string dictionary(const Case& c) {
    if (c.words == 0 && c.bytes == 0) {
        std::string text = shippedFile(data_files::kDictionary);
        for (const char* g : kGuesses) {
            text += " " + win1251(g) + " \r\n";
        }
        return text;
    }
    std::string text;
    text.reserve(c.bytes != 0 ? c.bytes + 64 : static_cast<std::size_t>(c.words) * 12);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (long i = 0; c.bytes != 0 ? text.size() < c.bytes : i < c.words; ++i) {
        text += ' ';
        for (std::uint64_t n = 3 + next() % 10; n > 0; --n) {
            text += static_cast<char>(0xE0 + next() % 32);  // а..я
        }
        text += " \r\n";
    }
    for (const char* g : kGuesses) {
        text += " " + win1251(g) + " \r\n";
    }
    return text;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void drain(const Peer& peer, std::chrono::milliseconds quiet) {
    while (peer.receive(quiet)) {
    }
}

struct Result {
    std::uintmax_t files = 0;
    double firstAnswer = 0;  // ms
    double firstGuess = 0;   // ms
    double laterGuess = 0;   // ms, median
    long peakKiB = 0;
};

/// A program to start in the working folder: a bot, or the Qt Core floor, which takes the port
/// as its argument, answers whatever it gets and judges no guess.
struct Program {
    std::string name;
    std::string path;
    bool floor = false;
};

Result run(const Program& program, const Case& c) {
    Folder folder;
    const std::uint16_t port = freeUdpPort();
    const std::string words = dictionary(c);
    const std::string wordList = win1251("кинолог\r\n");
    Result r;
    r.files = prepareWorkFolder(folder, port, &words, &wordList);

    Peer peer;
    const std::string credits = channelMessage("bench", win1251("!авторы"));
    const auto start = Clock::now();
    Child bot(
        program.path,
        program.floor ? std::vector<std::string>{std::to_string(port)} : std::vector<std::string>{},
        folder.path());
    bool answered = false;
    while (!answered && millisecondsSince(start) < 600000) {
        peer.send(port, credits);
        answered = peer.receive(5ms).has_value();
    }
    if (!answered) {
        std::cerr << program.name << ", " << c.name << ": no answer; see " << folder.path() << "\n";
        std::exit(1);
    }
    r.firstAnswer = millisecondsSince(start);
    if (!program.floor) {
        drain(peer, 300ms);
        peer.send(port, channelMessage("bench", win1251("!старт")));
        drain(peer, 300ms);
        std::vector<double> later;
        for (const char* g : kGuesses) {
            const auto sent = Clock::now();
            peer.send(port, channelMessage("bench", win1251(g)));
            if (!peer.receive(600s)) {
                std::cerr << program.name << ", " << c.name << ": no answer to the guess " << g
                          << "\n";
                std::exit(1);
            }
            (r.firstGuess == 0 ? r.firstGuess : later.emplace_back()) = millisecondsSince(sent);
        }
        r.laterGuess = median(later);
    }
    r.peakKiB = bot.stop();
    return r;
}

/// The median of each figure over the rounds.
Result medianOf(const std::vector<Result>& rounds) {
    auto of = [&rounds](auto field) {
        std::vector<double> values;
        for (const Result& r : rounds) {
            values.push_back(static_cast<double>(r.*field));
        }
        return median(values);
    };
    Result m;
    m.files = rounds.front().files;
    m.firstAnswer = of(&Result::firstAnswer);
    m.firstGuess = of(&Result::firstGuess);
    m.laterGuess = of(&Result::laterGuess);
    m.peakKiB = static_cast<long>(of(&Result::peakKiB));
    return m;
}

double mb(long kib) {
    return static_cast<double>(kib) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    std::uintmax_t bigMb = 200;
    int rounds = 5;
    std::vector<Program> programs;
    std::optional<Program> floor;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--big-mb" && i + 1 < argc) {
            bigMb = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--floor" && i + 1 < argc) {
            floor = Program{"Qt Core floor", argv[++i], true};
        } else {
            programs.push_back({arg.substr(arg.rfind('/') + 1), arg, false});
        }
    }
    if (programs.empty()) {
        std::cerr << "usage: " << argv[0]
                  << " [--big-mb N] [--rounds N] [--floor PROGRAM] BOT...\n"
                     "  --big-mb N: the size of the big dictionary, 0 leaves it out (200)\n"
                     "  --rounds N: runs of each program on the shipped data, alternated (5)\n"
                     "  --floor PROGRAM: the bare Qt Core program to set beside the bots\n";
        return 2;
    }
    std::vector<Case> cases = {
        {"shipped data", 0, 0}, {"50 000 words", 50000, 0}, {"1 000 000 words", 1000000, 0}};
    const std::string big = std::to_string(bigMb) + " MB";
    if (bigMb != 0) {
        cases.push_back({big.c_str(), 0, bigMb * 1000 * 1000});
    }
    std::printf("%-16s %-14s %9s %12s %12s %12s %9s %12s\n", "dictionary", "program", "files MB",
                "1st answer", "1st guess", "later guess", "peak MB", "above/more");
    // By case, then by program; the floor last, on the shipped data only.
    std::vector<std::vector<Result>> results(cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        std::vector<Program> here = programs;
        if (k == 0 && floor) {
            here.push_back(*floor);
        }
        // Side by side: each round runs every program once, so that a noisy moment of the
        // machine falls on all of them alike.
        std::vector<std::vector<Result>> runs(here.size());
        for (int round = 0; round < (k == 0 ? rounds : 1); ++round) {
            for (std::size_t p = 0; p < here.size(); ++p) {
                runs[p].push_back(run(here[p], cases[k]));
            }
        }
        for (std::size_t p = 0; p < here.size(); ++p) {
            const Result r = medianOf(runs[p]);
            results[k].push_back(r);
            // The memory each megabyte of files beyond the shipped data costs.
            const double files = static_cast<double>(r.files) / 1e6;
            const double more =
                (static_cast<double>(r.files) - static_cast<double>(results[0][p].files)) / 1048576;
            const double above = mb(r.peakKiB - results[0][p].peakKiB);
            std::printf("%-16s %-14s %9.1f %9.0f ms %9.2f ms %9.2f ms %9.1f %12.2f\n",
                        cases[k].name, here[p].name.c_str(), files, r.firstAnswer, r.firstGuess,
                        r.laterGuess, mb(r.peakKiB), more > 0.05 ? above / more : 0);
            std::fflush(stdout);
        }
    }
    const std::vector<Result>& shipped = results[0];
    for (std::size_t p = 1; p < programs.size(); ++p) {
        std::printf(
            "%s / %s on the shipped data: peak %.1f / %.1f MB = %.2f, first answer "
            "%.0f / %.0f ms = %.2f\n",
            programs[p].name.c_str(), programs[0].name.c_str(), mb(shipped[p].peakKiB),
            mb(shipped[0].peakKiB),
            static_cast<double>(shipped[p].peakKiB) / static_cast<double>(shipped[0].peakKiB),
            shipped[p].firstAnswer, shipped[0].firstAnswer,
            shipped[p].firstAnswer / shipped[0].firstAnswer);
    }
    if (floor) {
        const Result& f = shipped.back();
        for (std::size_t p = 0; p < programs.size(); ++p) {
            std::printf(
                "the Qt Core floor, %.1f MB, is %.0f%% of %s's peak\n", mb(f.peakKiB),
                100.0 * static_cast<double>(f.peakKiB) / static_cast<double>(shipped[p].peakKiB),
                programs[p].name.c_str());
        }
    }
    for (std::size_t p = 0; p < programs.size(); ++p) {
        const Result& small = results[1][p];
        const Result& large = results[2][p];
        std::printf("%s, 1 000 000 / 50 000 words: time %.2f, peak %.2f\n",
                    programs[p].name.c_str(), large.firstAnswer / small.firstAnswer,
                    static_cast<double>(large.peakKiB) / static_cast<double>(small.peakKiB));
    }
    return 0;
}

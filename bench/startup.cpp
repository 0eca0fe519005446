// Start-up of the real bot with dictionaries of growing size: the time to its first answer,
// the first guess against the later ones, and the peak resident size.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "bench/bench_support.h"
#include "tests/support/loopback_socket.h"

namespace {

using namespace bench;
using namespace std::chrono_literals;

// Words of "кинолог" that are no piece of it, so each is judged against the dictionary.
const char* const kGuesses[] = {"инок", "клин", "кило", "лоно", "гол", "кол"};

struct Case {
    const char* name;
    long words;            // random words, when bytes is 0
    std::uintmax_t bytes;  // dictionary size to reach instead
};

/// Random lower-case words of 3 to 12 letters, one a line as the shipped dictionary has them,
/// then the guesses.
std::string dictionary(const Case& c) {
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

Result run(const std::string& program, const Case& c) {
    Folder folder;
    const std::uint16_t port = freeUdpPort();
    const std::string words = dictionary(c);
    const std::string wordList = win1251("кинолог\r\n");
    Result r;
    r.files = prepareWorkFolder(folder, port, &words, &wordList);

    Peer peer;
    const std::string credits = channelMessage("bench", win1251("!авторы"));
    const auto start = Clock::now();
    Child bot(program, {}, folder.path());
    bool answered = false;
    while (!answered && millisecondsSince(start) < 600000) {
        peer.send(port, credits);
        answered = peer.receive(5ms).has_value();
    }
    if (!answered) {
        std::cerr << c.name << ": no answer; see " << folder.path() << "\n";
        std::exit(1);
    }
    r.firstAnswer = millisecondsSince(start);
    drain(peer, 300ms);
    peer.send(port, channelMessage("bench", win1251("!старт")));
    drain(peer, 300ms);

    std::vector<double> later;
    for (const char* g : kGuesses) {
        const auto sent = Clock::now();
        peer.send(port, channelMessage("bench", win1251(g)));
        if (!peer.receive(600s)) {
            std::cerr << c.name << ": no answer to the guess " << g << "\n";
            std::exit(1);
        }
        (r.firstGuess == 0 ? r.firstGuess : later.emplace_back()) = millisecondsSince(sent);
    }
    r.laterGuess = median(later);
    r.peakKiB = bot.stop();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " BOT [--big-mb N] (0 leaves the big case out)\n";
        return 2;
    }
    std::uintmax_t bigMb = 200;
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--big-mb") {
            bigMb = std::strtoull(argv[++i], nullptr, 10);
        }
    }
    std::vector<Case> cases = {
        {"baseline", 0, 0}, {"50 000 words", 50000, 0}, {"1 000 000 words", 1000000, 0}};
    const std::string big = std::to_string(bigMb) + " MB";
    if (bigMb != 0) {
        cases.push_back({big.c_str(), 0, bigMb * 1000 * 1000});
    }
    std::printf("%-16s %10s %12s %12s %12s %10s %12s\n", "dictionary", "files MB", "1st answer",
                "1st guess", "later guess", "peak MB", "above/files");
    std::vector<Result> results;
    for (const Case& c : cases) {
        const Result r = run(argv[1], c);
        results.push_back(r);
        const double files = static_cast<double>(r.files) / 1e6;
        const double above = static_cast<double>(r.peakKiB - results.front().peakKiB) / 1024;
        std::printf("%-16s %10.1f %10.0f ms %9.2f ms %9.2f ms %10.0f %12.2f\n", c.name, files,
                    r.firstAnswer, r.firstGuess, r.laterGuess, r.peakKiB / 1024.0,
                    files > 0 ? above / (files / 1.048576) : 0);
        std::fflush(stdout);
    }
    const Result& small = results[1];
    const Result& large = results[2];
    std::printf("1 000 000 / 50 000 words: time %.2f, peak %.2f\n",
                large.firstAnswer / small.firstAnswer,
                static_cast<double>(large.peakKiB) / static_cast<double>(small.peakKiB));
    return 0;
}

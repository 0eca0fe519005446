// wordlist: chooses the words the bot gives from a dictionary; see kUsage.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "data/linelist.h"
#include "tools/wordlist/shuffle.h"
#include "tools/wordlist/subwords.h"
#include "tools/wordlist/wordlist_options.h"

namespace {

std::vector<std::string> familiarWords(const std::string& path) {
    LineList list;
    list.Load(path);
    std::vector<std::string> words;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::string line = list.Get(i);
        const auto first = line.find_first_not_of(' ');
        if (first != std::string::npos) {
            words.push_back(line.substr(first, line.find_last_not_of(' ') - first + 1));
        }
    }
    return words;
}

int run(const wordlist::Options& o) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    LineList dictionary;
    dictionary.Load(o.dictionary);
    const auto words = wordlist::dictionaryWords(dictionary.Text());
    const auto familiar =
        o.familiar.empty() ? std::vector<std::string>{} : familiarWords(o.familiar);
    if (!o.familiar.empty() && familiar.empty()) {
        std::cerr << "wordlist: " << o.familiar << " holds no words\n";
        return 1;
    }

    const bool terminal = isatty(STDERR_FILENO) != 0;
    auto progress = [&](std::size_t done, std::size_t total) {
        if (terminal) {
            std::fprintf(stderr, "\rwordlist: counted %zu of %zu words", done, total);
            std::fflush(stderr);
        }
    };
    auto chosen = wordlist::selectCandidates(words, familiar, o.rule, o.selection, progress);
    if (o.seed) {
        wordlist::shuffleSeeded(chosen, *o.seed);
    }
    const std::string text = wordlist::formatCandidates(chosen, o.wordsOnly);
    if (o.output.empty()) {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "wordlist: cannot write to standard output\n";
            return 1;
        }
    } else {
        LineList(text).Save(o.output);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::fprintf(stderr, "%swordlist: %zu dictionary words, %zu chosen, %.2f s\n",
                 terminal ? "\n" : "", words.size(), chosen.size(), seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = wordlist::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.options.help) {
        std::cout << wordlist::kUsage;
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "wordlist: " << parsed.error << "\n\n" << wordlist::kUsage;
        return 2;
    }
    try {
        return run(parsed.options);
    } catch (const std::exception& e) {
        std::cerr << "wordlist: " << e.what() << '\n';
        return 1;
    }
}

// wordlist: chooses the words the bot gives from a dictionary; see kUsage.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "data/linelist.h"
#include "tools/wordlist/input_check.h"
#include "tools/wordlist/shuffle.h"
#include "tools/wordlist/subwords.h"
#include "tools/wordlist/wordlist_options.h"

namespace {

// Trims the spaces at both ends of each line and skips lines that are empty or all spaces, so "
// cat  " gives "cat".
std::vector<std::string> familiarWords(const LineList& list) {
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
    // Every input problem is printed with the tool's name and ends the run with status 1.
    auto fail = [](const std::string& problem) {
        std::cerr << "wordlist: " << problem << '\n';
        return 1;
    };
    // The dictionary is checked before the familiar-words file is even loaded, so a bad dictionary
    // is reported first.
    if (const auto problem =
            wordlist::dictionaryProblem(o.dictionary, dictionary.Text(), words.size());
        !problem.empty()) {
        return fail(problem);
    }
    std::vector<std::string> familiar;
    if (!o.familiar.empty()) {
        LineList list;
        list.Load(o.familiar);
        familiar = familiarWords(list);
        if (const auto problem =
                wordlist::familiarProblem(o.familiar, list.Text(), familiar.size());
            !problem.empty()) {
            return fail(problem);
        }
    }

    // Progress is drawn only on a terminal, because the \r-rewritten line would litter a
    // redirected log.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    auto progress = [&](std::size_t done, std::size_t total) {
        if (terminal) {
            std::fprintf(stderr, "\rwordlist: counted %zu of %zu words", done, total);
            std::fflush(stderr);
        }
    };
    auto chosen = wordlist::selectCandidates(words, familiar, o.rule, o.selection, progress);
    // Ends the progress line, so the summary below starts on a line of its own.
    if (terminal) {
        std::fputc('\n', stderr);
    }
    if (const auto problem = wordlist::selectionProblem(o.dictionary, o.selection, chosen.size());
        !problem.empty()) {
        return fail(problem);
    }
    // Without a seed, the order is the one selectCandidates() returned.
    if (o.seed) {
        wordlist::shuffleSeeded(chosen, *o.seed);
    }
    const std::string text = wordlist::formatCandidates(chosen, o.wordsOnly);
    // With no output file, the list goes to standard output, and a failed write or flush is an
    // error rather than a silent loss.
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
    // The summary goes to standard error, so it never mixes with a list written to standard
    // output.
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::fprintf(stderr, "wordlist: %zu dictionary words, %zu chosen, %.2f s\n", words.size(),
                 chosen.size(), seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = wordlist::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    // Help is checked before the parse error, as in the bridge.
    if (parsed.options.help) {
        std::cout << wordlist::kUsage;
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "wordlist: " << parsed.error << "; see --help\n";
        return 2;
    }
    // Any std::exception out of run(), such as one from loading or saving, ends with status 1 and
    // its message.
    try {
        return run(parsed.options);
    } catch (const std::exception& e) {
        std::cerr << "wordlist: " << e.what() << '\n';
        return 1;
    }
}

/*
 * Turns the wordlist tool's arguments into Options and renders picked words as output text.
 * parseOptions lets CLI11, through cli::parse, collect raw strings, then checks numbers, the
 * pieces mode and the seed itself so each mistake gets its own message in ParsedOptions::error,
 * and last applies the checks that need the whole line. kUsage is the text printed for --help.
 */
#include "tools/wordlist/wordlist_options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "tools/cli/command_line.h"

namespace wordlist {

const char* const kUsage =
    "Usage: wordlist [options] DICTIONARY\n"
    "\n"
    "Picks the words the bot gives out (its spisok.txt) from a dictionary such as slova.txt:\n"
    "Windows-1251 text with each word between two spaces. A word is picked when its length is\n"
    "in the range and players can make at least MIN-COUNT other dictionary words from its\n"
    "letters by the game's own rule: each letter no more often than in the word, at least 3\n"
    "letters, not the word itself and, while pieces are forbidden, not a part of it.\n"
    "\n"
    "  --min-length N       shortest word to pick, in letters (default 7)\n"
    "  --max-length N       longest word to pick (default 12)\n"
    "  --min-count N        how many words players must be able to make from it (default 30)\n"
    "  --pieces MODE        'forbidden' (default): a part of the word, as кино of кинолог, is\n"
    "                       not counted; 'allowed': it is, so more words qualify\n"
    "  --familiar FILE      pick only words that are also lines of FILE (Windows-1251, one\n"
    "                       word a line), such as a list of common words players know\n"
    "  --seed N             mix the picked words in an order fixed by N, the same on every\n"
    "                       machine; without it they keep the dictionary's order\n"
    "  --words-only         write the words alone, one a line, as spisok.txt wants them;\n"
    "                       without it each line is the word, a tab and its count of words\n"
    "  --output FILE        write to FILE, replacing it, instead of standard output\n"
    "  --help               show this text\n"
    "\n"
    "scripts/make-defaults.sh rebuilds the shipped spisok.txt exactly: it picks only the\n"
    "headwords of a Russian thesaurus (--familiar) and uses --seed 1251 --words-only.\n"
    "Output lines are Windows-1251 and end with CR LF. Progress is shown when standard error\n"
    "is a terminal. Exit status: 0 done; 1 a file could not be read or written, is no\n"
    "dictionary, or no word qualified; 2 bad command line.\n";

namespace {

// True only when the whole non-empty text is one number in T's range: "7x", "", "-1" for an
// unsigned T and "4294967296" for uint32_t all fail.
template <typename T>
bool parseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc{} && ptr == end;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    // Stores the message and returns a copy of everything parsed so far, so the caller still sees
    // flags such as help.
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    CLI::App app;
    // Called without a name, this removes CLI11's own help flag, so --help only sets o.help
    // instead of ending the parse.
    app.set_help_flag();
    app.add_flag("--help,-h", o.help);
    app.add_flag("--words-only", o.wordsOnly);
    std::optional<std::string> minLength, maxLength, minCount, pieces, seed;
    // The numeric options are taken as strings and parsed below; the first three entries must stay
    // in the order of numbers, whose error messages take the option name from valued[i].
    const std::pair<const char*, std::optional<std::string>*> valued[] = {
        {"--min-length", &minLength},
        {"--max-length", &maxLength},
        {"--min-count", &minCount},
        {"--pieces", &pieces},
        {"--seed", &seed}};
    for (const auto& [name, value] : valued) {
        app.add_option_function<std::string>(name,
                                             [value = value](const std::string& v) { *value = v; });
    }
    app.add_option("--familiar", o.familiar);
    app.add_option("--output", o.output);
    app.add_option("dictionary", o.dictionary);
    if (auto problem = cli::parse(app, args); !problem.empty()) {
        return fail(std::move(problem));
    }
    // Arguments the parse left over: a long option it did not know fails, anything else is the
    // dictionary, given at most once.
    for (const std::string& a : app.remaining()) {
        if (a.size() > 2 && a.starts_with("--")) {
            return fail("unknown option " + a);
        }
        if (!o.dictionary.empty()) {
            return fail("more than one dictionary given: '" + a + "'");
        }
        o.dictionary = a;  // a name CLI11 took for an option, such as "-"
    }
    const std::pair<std::optional<std::string>*, std::size_t*> numbers[] = {
        {&minLength, &o.selection.minLength},
        {&maxLength, &o.selection.maxLength},
        {&minCount, &o.selection.minCount}};
    // A value past the type's range also fails as not a number, e.g. --min-count
    // 99999999999999999999.
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        const auto& [value, field] = numbers[i];
        if (*value && !parseNumber(**value, *field)) {
            return fail(std::string(valued[i].first) + ": '" + **value + "' is not a number");
        }
    }
    if (pieces) {
        if (*pieces != "forbidden" && *pieces != "allowed") {
            return fail("--pieces: '" + *pieces + "' is neither 'forbidden' nor 'allowed'");
        }
        // Only a valid --pieces changes the rule; without it the SubWordRule default stays.
        o.rule.piecesForbidden = *pieces == "forbidden";
    }
    if (seed) {
        std::uint32_t n = 0;
        if (!parseNumber(*seed, n)) {
            return fail("--seed: '" + *seed + "' is not a number from 0 to 4294967295");
        }
        o.seed = n;
    }
    // Help returns before the dictionary and range checks, so --help alone is accepted; a bad
    // value given with it has already set error.
    if (o.help) {
        return parsed;
    }
    if (o.dictionary.empty()) {
        return fail("no dictionary given");
    }
    // Equal bounds are allowed and pick words of just that length.
    if (o.selection.minLength > o.selection.maxLength) {
        return fail("--min-length is greater than --max-length");
    }
    return parsed;
}

// {"кот", 31} becomes "кот\t31\r\n", or "кот\r\n" with wordsOnly; no candidates give an empty
// string.
std::string formatCandidates(const std::vector<Candidate>& candidates, bool wordsOnly) {
    std::string out;
    for (const auto& c : candidates) {
        out += c.word;
        if (!wordsOnly) {
            out += '\t';
            out += std::to_string(c.count);
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace wordlist

#include "tools/wordlist/wordlist_options.h"

#include <charconv>

namespace wordlist {

const char* const kUsage =
    "Usage: wordlist [options] DICTIONARY\n"
    "\n"
    "Reads DICTIONARY, a dictionary text as the bot's slova.txt holds it (Windows-1251, each\n"
    "word with a space before and after it), and writes every word of it that makes a good\n"
    "word to give: its length is in the range and at least MIN-COUNT other dictionary words\n"
    "can be made from its letters, by the game's rule (each byte no more often than in the\n"
    "word, 3 or more bytes, not the word itself, and with pieces forbidden not a part of it).\n"
    "\n"
    "  --min-length N       shortest word to choose, in letters (default 7)\n"
    "  --max-length N       longest word to choose (default 12)\n"
    "  --min-count N        fewest sub-words a chosen word must have (default 30)\n"
    "  --pieces MODE        'forbidden' (default): a part of the word does not count;\n"
    "                       'allowed': it does\n"
    "  --familiar FILE      choose only words that are lines of FILE (Windows-1251, one word\n"
    "                       a line, surrounding spaces ignored)\n"
    "  --seed N             shuffle the result with std::mt19937 seeded by N and a\n"
    "                       Fisher-Yates of our own (same order everywhere); without it the\n"
    "                       words keep their dictionary order\n"
    "  --words-only         write the words alone, one a line, as spisok.txt wants them\n"
    "  --output FILE        write to FILE instead of standard output\n"
    "  --help               show this text\n"
    "\n"
    "Output: Windows-1251 lines ended by CR LF, each \"word<TAB>count\" (count = number of\n"
    "sub-words), or the word alone with --words-only. Progress goes to standard error when\n"
    "it is a terminal. Exit status: 0 done, 1 a file could not be read or written, 2 bad\n"
    "command line.\n";

namespace {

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
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        if (a == "--words-only") {
            o.wordsOnly = true;
            continue;
        }
        if (a.size() > 2 && a.starts_with("--")) {
            if (i + 1 >= args.size()) {
                return fail(a + " needs a value");
            }
            const std::string& v = args[++i];
            std::size_t n = 0;
            std::uint32_t seed = 0;
            if (a == "--min-length" || a == "--max-length" || a == "--min-count") {
                if (!parseNumber(v, n)) {
                    return fail(a + ": '" + v + "' is not a number");
                }
                (a == "--min-length"   ? o.selection.minLength
                 : a == "--max-length" ? o.selection.maxLength
                                       : o.selection.minCount) = n;
            } else if (a == "--pieces") {
                if (v != "forbidden" && v != "allowed") {
                    return fail("--pieces: '" + v + "' is neither 'forbidden' nor 'allowed'");
                }
                o.rule.piecesForbidden = v == "forbidden";
            } else if (a == "--familiar") {
                o.familiar = v;
            } else if (a == "--output") {
                o.output = v;
            } else if (a == "--seed") {
                if (!parseNumber(v, seed)) {
                    return fail("--seed: '" + v + "' is not a number from 0 to 4294967295");
                }
                o.seed = seed;
            } else {
                return fail("unknown option " + a);
            }
            continue;
        }
        if (!o.dictionary.empty()) {
            return fail("more than one dictionary given: '" + a + "'");
        }
        o.dictionary = a;
    }
    if (o.help) {
        return parsed;
    }
    if (o.dictionary.empty()) {
        return fail("no dictionary given");
    }
    if (o.selection.minLength > o.selection.maxLength) {
        return fail("--min-length is greater than --max-length");
    }
    return parsed;
}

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

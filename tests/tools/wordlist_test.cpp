/*
 * Tests the wordlist tool: dictionaryWords takes the words out of dictionary text, SubWordCounter
 * counts for each word the others that fit it under a SubWordRule, using LetterProfile masks to
 * skip what cannot fit, and selectCandidates keeps the words in a length range, optionally from a
 * familiar list, with enough sub-words. formatCandidates writes the result. The fast counter is
 * held word by word to isSubWord, a plain check built on the game's FitsLetters and
 * text::contains. Shuffle and index draws are pinned to std::mt19937 so a seeded run repeats
 * exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "data/encoding.h"
#include "data/text.h"
#include "game/guess.h"
#include "tests/support/cp1251.h"
#include "tools/wordlist/shuffle.h"
#include "tools/wordlist/subwords.h"
#include "tools/wordlist/wordlist_options.h"

namespace {

using namespace wordlist;

// The game's own letter and piece tests, which the fast counter is held to.
bool isSubWord(std::string_view word, std::string_view sub, const SubWordRule& rule) {
    // A sub-word needs at least minLength bytes, every letter of it available in the word as often
    // as it occurs, and, when pieces are forbidden, must not occur inside the word as a run of
    // bytes.
    return sub.size() >= rule.minLength && FitsLetters(word, sub) &&
           (!rule.piecesForbidden || !text::contains(word, sub));
}

// A word is the text between two neighbouring spaces when it is non-empty and holds no line-break
// byte; repeats keep only their first place in the order.
TEST(DictionaryWords, AreTheTextsBetweenTwoSpaces) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> want;
    };
    const Row rows[] = {
        {"one word a line", " кот \r\n кит \r\n", {"кот", "кит"}},
        {"no space at the ends", "кот кит лог", {"кит"}},
        {"several on a line, sharing spaces", " кот кит лог ", {"кот", "кит", "лог"}},
        {"doubled spaces", "  кот  ", {"кот"}},
        {"a line break between spaces is no word", " кот \r\n", {"кот"}},
        {"a word glued to a line break", " кот\r\n кит ", {"кит"}},
        {"repeats once", " кот кот кит кот ", {"кот", "кит"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> want;
        for (const auto& x : row.want) {
            // The rows are written in UTF-8; cp turns them into Windows-1251, as the dictionary is
            // stored.
            want.push_back(cp(x.c_str()));
        }
        EXPECT_EQ(dictionaryWords(cp(row.text.c_str())), want);
    }
}

// Trace for "кинолог": "кино" starts it and "лог" ends it, so both pass only with pieces allowed;
// "инок" is no run of it, so it passes either way; "колонии" needs two "и" where there is one.
TEST(IsSubWord, FollowsTheGuessRule) {
    struct Row {
        const char* sub;
        bool piecesForbidden;
        bool want;
    };
    // The word "кинолог" as the game judges guesses for it.
    const Row rows[] = {
        {"инок", true, true},       {"инок", false, true},    {"кино", true, false},
        {"кино", false, true},      {"лог", true, false},     {"лог", false, true},
        {"колонии", false, false},                           // one "и" too many
        {"кинологи", false, false}, {"КИНО", false, false},  // bytes, not letters ignoring case
        {"ок", false, false},                                // shorter than three
        {"кинолог", false, false},  {"кинолог", true, false}, {"гол", true, true},
        {"клин", true, true},       {"голик", true, true},    {"кол", false, true},
    };
    const std::string word = cp("кинолог");
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.sub) + (row.piecesForbidden ? " forbidden" : " allowed"));
        EXPECT_EQ(isSubWord(word, cp(row.sub), {row.piecesForbidden, 3}), row.want);
    }
}

// Bytes 0xE0, 0xE0, 0xE1, 0x21 give bits 0xE0 & 31 = 0, 0xE1 & 31 = 1 and 0x21 & 31 = 1, so the
// mask has bits 0 and 1; counts keeps one pair per distinct byte, three here, with 0xE0 counted
// twice.
TEST(LetterProfile, MaskHasOneBitPerByteModuloThirtyTwo) {
    const auto p = LetterProfile::of(std::string("\xE0\xE0\xE1\x21", 4));  // "аабб!"
    EXPECT_EQ(p.mask, (1u << 0) | (1u << 1));  // 0x21 shares bit 1 with 0xE1: the mask only rejects
    ASSERT_EQ(p.counts.size(), 3u);
    EXPECT_EQ(p.counts[0], std::make_pair(static_cast<unsigned char>(0xE0), std::uint32_t{2}));
}

// Small alphabets make many words fit each other, so the fast path's shortcuts (mask, length
// order, early stop) are tried hard against the plain rule.
TEST(SubWordCounter, AgreesWithTheRuleWordByWord) {
    // A fixed seed gives the same 400 words every run, so a failing word shows up again.
    std::mt19937 engine(7);
    // 0xFF & 31 and 0xDF & 31 are both 31, so words differing only in these bytes pass the mask
    // check and must be told apart by the counts.
    const std::string alphabet = cp("аболк") + "\xFF\xDF";  // "я" and "Я" share a mask bit
    std::vector<std::string> words;
    for (int i = 0; i < 400; ++i) {
        std::string s;
        // uniformIndex includes its bound, so lengths run from 1 to 8 and the byte index covers
        // all seven alphabet bytes.
        const auto len = 1 + uniformIndex(engine, 7);
        for (std::uint32_t k = 0; k < len; ++k) {
            s += alphabet[uniformIndex(engine, static_cast<std::uint32_t>(alphabet.size() - 1))];
        }
        words.push_back(s);
    }
    // Sorted and without repeats, like the dictionary words the counter is given; a repeat would
    // be counted twice by the plain count.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (const bool forbidden : {true, false}) {
        const SubWordRule rule{forbidden, 3};
        const SubWordCounter counter(words, rule);
        for (const auto& word : words) {
            // The plain count tries every word, the word itself included, against the rule.
            const auto brute = static_cast<std::size_t>(
                std::count_if(words.begin(), words.end(),
                              [&](const auto& s) { return isSubWord(word, s, rule); }));
            ASSERT_EQ(counter.count(word), brute) << encoding::toUtf8(word) << " " << forbidden;
        }
    }
}

TEST(SelectCandidates, KeepsLengthRangeFamiliarWordsAndMinimumCount) {
    const auto words =
        dictionaryWords(cp(" кинолог колонна кино инок лог гол клин голик кол блок колба облако "));
    // Lengths 6 to 7 and at least 4 sub-words: of the words, only "кинолог", "колонна" and
    // "облако" are in range.
    const Selection selection{6, 7, 4};
    const SubWordRule rule{true, 3};

    auto counted = selectCandidates(words, {}, rule, selection);
    // "кинолог": инок гол клин голик кол; "колонна": none ("кол" is a piece of it); "облако":
    // блок кол колба.
    ASSERT_EQ(counted, (std::vector<Candidate>{{cp("кинолог"), 5}}));

    // A familiar list keeps only its own words: "облако" has 3 sub-words, too few at 4 and enough
    // at 3.
    EXPECT_TRUE(selectCandidates(words, {cp("облако")}, rule, selection).empty());
    EXPECT_EQ(selectCandidates(words, {cp("облако")}, rule, {6, 7, 3}),
              (std::vector<Candidate>{{cp("облако"), 3}}));

    std::vector<std::pair<std::size_t, std::size_t>> reports;
    // Progress arrives as (done, total); the last report is (3, 3), the three words in the length
    // range.
    selectCandidates(words, {}, rule, selection, [&](std::size_t done, std::size_t total) {
        reports.emplace_back(done, total);
    });
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(std::size_t{3}, std::size_t{3}));
}

TEST(Shuffle, FisherYatesOverMt19937GivesFixedOrders) {
    // Orders worked out by hand from std::mt19937's published algorithm: any other engine,
    // index draw or swap order gives other ones.
    std::vector<int> a{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Each seed is checked for its own fixed order, so a change in the engine, the index draw or
    // the swap order shows up.
    shuffleSeeded(a, 1251);
    EXPECT_EQ(a, (std::vector<int>{7, 4, 3, 5, 1, 8, 2, 9, 6, 0}));
    std::vector<int> b{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    shuffleSeeded(b, 0);
    EXPECT_EQ(b, (std::vector<int>{8, 6, 7, 3, 9, 1, 2, 5, 0, 4}));

    // An empty vector has nothing to swap and stays empty.
    std::vector<int> none;
    shuffleSeeded(none, 1);
    EXPECT_TRUE(none.empty());
}

TEST(UniformIndex, StaysInRangeAndUsesRawDrawsForTheFullRange) {
    std::mt19937 engine;  // default seed 5489, whose first output the standard fixes
    // With the bound at 0xFFFFFFFF the result is the engine's raw output itself, with no scaling
    // or rejection in between.
    EXPECT_EQ(uniformIndex(engine, 0xFFFFFFFFu), 3499211612u);
    // 7000 draws over 0 to 6 give about 1000 each; 800 leaves room for random spread.
    std::vector<int> seen(7);
    for (int i = 0; i < 7000; ++i) {
        const auto k = uniformIndex(engine, 6);
        ASSERT_LE(k, 6u);
        ++seen[k];
    }
    for (int n : seen) {
        EXPECT_GT(n, 800);  // each of seven values about 1000 times
    }
}

TEST(WordlistOptions, ParsesAndRejects) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        bool ok;
    };
    // A number must be the whole argument ("3x" fails) and not negative; the minimum length may
    // not exceed the maximum; --help alone needs no dictionary.
    const Row rows[] = {
        {"dictionary only", {"slova.txt"}, true},
        {"everything",
         {"--min-length", "5", "--max-length", "9", "--min-count", "10", "--pieces", "allowed",
          "--familiar", "f.txt", "--seed", "42", "--words-only", "--output", "o.txt", "d.txt"},
         true},
        {"no dictionary", {"--seed", "1"}, false},
        {"two dictionaries", {"a.txt", "b.txt"}, false},
        {"value missing", {"d.txt", "--seed"}, false},
        {"not a number", {"d.txt", "--min-count", "3x"}, false},
        {"negative seed", {"d.txt", "--seed", "-1"}, false},
        {"bad pieces mode", {"d.txt", "--pieces", "maybe"}, false},
        {"empty range", {"d.txt", "--min-length", "9", "--max-length", "8"}, false},
        {"unknown option", {"d.txt", "--fast"}, false},
        {"help needs nothing else", {"--help"}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty error string is how parseOptions tells success.
        EXPECT_EQ(parseOptions(row.args).error.empty(), row.ok) << parseOptions(row.args).error;
    }

    // The defaults are the bounds the shipped word list is checked against: 7 to 12 letters, 30
    // sub-words, pieces forbidden, and no seed unless given.
    const Options defaults = parseOptions({"d.txt"}).options;
    EXPECT_EQ(defaults.selection.minLength, 7u);
    EXPECT_EQ(defaults.selection.maxLength, 12u);
    EXPECT_EQ(defaults.selection.minCount, 30u);
    EXPECT_TRUE(defaults.rule.piecesForbidden);
    EXPECT_FALSE(defaults.seed.has_value());

    // rows[1] is the row that sets every option.
    const Options all = parseOptions(rows[1].args).options;
    EXPECT_EQ(all.dictionary, "d.txt");
    EXPECT_EQ(all.familiar, "f.txt");
    EXPECT_EQ(all.output, "o.txt");
    EXPECT_EQ(all.selection.minLength, 5u);
    EXPECT_EQ(all.selection.maxLength, 9u);
    EXPECT_EQ(all.selection.minCount, 10u);
    EXPECT_FALSE(all.rule.piecesForbidden);
    EXPECT_EQ(all.seed, 42u);
    EXPECT_TRUE(all.wordsOnly);
}

// Without words-only each line is the word, a tab and its count; every line ends with "\r\n".
TEST(FormatCandidates, WritesTabSeparatedCountsOrWordsWithCrLf) {
    const std::vector<Candidate> c{{"ab", 31}, {"cd", 40}};
    EXPECT_EQ(formatCandidates(c, false), "ab\t31\r\ncd\t40\r\n");
    EXPECT_EQ(formatCandidates(c, true), "ab\r\ncd\r\n");
}

}  // namespace

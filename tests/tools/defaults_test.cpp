// The data shipped in defaults/, read as the bot reads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/data_files.h"
#include "data/encoding.h"
#include "data/linelist.h"
#include "data/text.h"
#include "data/utf8_check.h"
#include "game/dictionary.h"
#include "game/guess.h"
#include "tests/support/cp1251.h"
#include "tests/support/settings_lines.h"

namespace {

LineList load(const char* name) {
    LineList list;
    list.Load(std::string(BUKVOMES_DEFAULTS_DIR) + "/" + name);
    return list;
}

// The words of a UTF-8 list kept in the repository, spelled as the dictionary spells them:
// Windows-1251, with "ё" folded to "е". Words are parted by white space; "#" starts a comment.
std::vector<std::string> repositoryList(const char* path) {
    std::ifstream in(std::string(BUKVOMES_SOURCE_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << path;
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) {
        line.erase(std::min(line.find('#'), line.size()));
        std::istringstream fields(line);
        for (std::string word; fields >> word;) {
            std::optional<std::string> bytes = encoding::fromUtf8(word);
            if (!bytes) {
                ADD_FAILURE() << path << ": not Windows-1251 text: " << word;
                continue;
            }
            std::replace(bytes->begin(), bytes->end(), '\xB8', '\xE5');
            words.push_back(std::move(*bytes));
        }
    }
    return words;
}

bool lowerCyrillic(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0xE0;  // "а" to "я"; "ё" is folded away
    });
}

TEST(ShippedDictionary, IsOneLowerCaseWordALineBetweenSpacesInByteOrder) {
    const LineList slova = load("slova.txt");
    ASSERT_GT(slova.Count(), 0u);
    EXPECT_TRUE(slova.Text().ends_with("\r\n"));
    std::string previous;
    for (std::size_t i = 0; i < slova.Count(); ++i) {
        const std::string line = slova.Get(i);
        ASSERT_GE(line.size(), 3u) << i;
        ASSERT_EQ(line.front(), ' ') << i;
        ASSERT_EQ(line.back(), ' ') << i;
        const std::string word = line.substr(1, line.size() - 2);
        ASSERT_TRUE(lowerCyrillic(word)) << i << ": " << encoding::toUtf8(line);
        ASSERT_LT(previous, word) << "sorted and without repeats at line " << i;
        previous = word;
    }
}

// The words players find first must count, whatever shape hunspell gives them (сон, время,
// кофе, столовая); a numeral never does. The reviewed corrections of OpenCorpora's readings
// must have reached the shipped file.
TEST(ShippedDictionary, HoldsTheEverydayNounsAndNoNumeral) {
    const LineList slova = load("slova.txt");
    const Dictionary search(slova);
    struct Row {
        const char* list;
        bool held;
        std::size_t atLeast;
    };
    const Row rows[] = {
        {"tests/tools/everyday_nouns.txt", true, 200},
        {"tests/tools/numerals.txt", false, 16},
        {"tools/wordlist/lists/opencorpora-nouns.txt", true, 1},
        {"tools/wordlist/lists/opencorpora-not-nouns.txt", false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list);
        const std::vector<std::string> words = repositoryList(row.list);
        EXPECT_GE(words.size(), row.atLeast);
        std::string wrong;
        for (const std::string& word : words) {
            if (search.contains(word) != row.held) {
                wrong += encoding::toUtf8(word) + " ";
            }
        }
        EXPECT_TRUE(wrong.empty()) << (row.held ? "missing: " : "present: ") << wrong;
    }
}

TEST(ShippedWordList, GivesDictionaryWordsOnNoExcludedList) {
    const LineList slova = load("slova.txt");
    const LineList spisok = load("spisok.txt");
    const Dictionary search(slova);
    std::unordered_set<std::string> excluded;
    for (const char* list : {"tools/wordlist/lists/excluded-offensive.txt",
                             "tools/wordlist/lists/excluded-bookish.txt"}) {
        const std::vector<std::string> words = repositoryList(list);
        EXPECT_FALSE(words.empty()) << list;
        excluded.insert(words.begin(), words.end());
    }
    ASSERT_GT(spisok.Count(), 0u);
    std::string notInDictionary;
    std::string onAList;
    for (std::size_t i = 0; i < spisok.Count(); ++i) {
        const std::string word = spisok.Get(i);
        if (!search.contains(word)) {
            notInDictionary += encoding::toUtf8(word) + " ";
        }
        if (excluded.contains(word)) {
            onAList += encoding::toUtf8(word) + " ";
        }
    }
    EXPECT_TRUE(notInDictionary.empty()) << "not in the dictionary: " << notInDictionary;
    EXPECT_TRUE(onAList.empty()) << "excluded: " << onAList;
}

// Verbal nouns leave many words to find, so a list chosen by that count alone fills up with
// them; players would rather be given something they can picture.
TEST(ShippedWordList, IsAtMostOneFifthVerbalNouns) {
    const LineList spisok = load("spisok.txt");
    std::vector<std::string> endings;
    for (const char* ending : {"ание", "ение", "яние"}) {
        endings.push_back(cp(ending));
    }
    std::size_t verbal = 0;
    for (std::size_t i = 0; i < spisok.Count(); ++i) {
        const std::string word = spisok.Get(i);
        verbal += std::any_of(endings.begin(), endings.end(),
                              [&](const std::string& e) { return word.ends_with(e); });
    }
    ASSERT_GT(spisok.Count(), 0u);
    EXPECT_LE(verbal * 5, spisok.Count()) << verbal << " of " << spisok.Count();
}

// Every word the bot gives must leave the players at least 30 words to find: dictionary
// nouns of three or more letters that fit its letters and are no piece of it (the shipped
// settings forbid pieces). The game finds a guess when " " + guess + " " occurs in the
// dictionary text; for a guess without spaces that holds exactly when it is the text
// between two neighbouring spaces, so those texts are the findable words.
TEST(ShippedWordList, EveryWordHasThirtyFindableSubWords) {
    const LineList slova = load("slova.txt");
    const LineList spisok = load("spisok.txt");
    const std::string& dictionary = slova.Text();
    const Dictionary search(slova);

    // A guess can fit a word only when every letter it has is one of the word's. The
    // findable words are kept by the set of letters they hold (byte & 31 tells the 32
    // lower-case letters apart), so each word visits only the sets within its own and the
    // game's own letter test runs only where it can pass.
    const auto lettersHeld = [](std::string_view s) {
        std::uint32_t mask = 0;
        for (char c : s) {
            mask |= 1u << (static_cast<unsigned char>(c) & 31u);
        }
        return mask;
    };
    std::unordered_map<std::uint32_t, std::vector<std::string>> findable;
    for (std::size_t at = dictionary.find(' '); at != std::string::npos;) {
        const std::size_t next = dictionary.find(' ', at + 1);
        if (next == std::string::npos) {
            break;
        }
        if (next - at - 1 >= 3) {
            std::string text = dictionary.substr(at + 1, next - at - 1);
            findable[lettersHeld(text)].push_back(std::move(text));
        }
        at = next;
    }

    ASSERT_GT(spisok.Count(), 0u);
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < spisok.Count(); ++i) {
        const std::string word = spisok.Get(i);
        SCOPED_TRACE(encoding::toUtf8(word));
        ASSERT_TRUE(lowerCyrillic(word));  // used as the line stands: no spaces around it
        ASSERT_GE(word.size(), 7u);
        ASSERT_LE(word.size(), 12u);
        ASSERT_TRUE(seen.insert(word).second) << "given twice";

        const std::uint32_t letters = lettersHeld(word);
        std::vector<std::string> found;
        for (std::uint32_t set = letters; set != 0; set = (set - 1) & letters) {
            const auto held = findable.find(set);
            if (held == findable.end()) {
                continue;
            }
            for (const std::string& sub : held->second) {
                if (FitsLetters(word, sub) && !text::contains(word, sub)) {
                    found.push_back(sub);
                }
            }
        }
        ASSERT_GE(found.size(), 30u);
        if (i < 20) {  // the game's own search agrees on a few
            EXPECT_TRUE(search.contains(found.front()));
            EXPECT_TRUE(search.contains(found.back()));
        }
    }
}

// The shipped file is what the code's one table of the lines says it is, byte for byte.
TEST(ShippedSettings, AreTheShippedValuesOfTheLines) {
    EXPECT_EQ(load(data_files::kSettings).Text(), settingsFile());
}

TEST(ShippedPhrases, ReadWellWhereTheBotPutsThem) {
    const LineList fraz = load("Fraz.txt");
    ASSERT_EQ(fraz.Count(), 15u);
    auto p = [&](std::size_t n) { return fraz.Get(n); };
    const std::string nick = cp("Петя");
    struct Row {
        const char* name;
        std::string message;
        const char* want;
    };
    // Each message composed as the bot composes it.
    const Row rows[] = {
        {"first word", p(2) + "[url]" + cp("кинолог") + "[/url]",
         "Начинаем! Составляйте слова из букв слова [url]кинолог[/url]"},
        {"accepted guess",
         nick + p(3) + "2" + "! " + nick + cp(" всего ") + "10" + p(4) + "1" + p(5),
         "Петя, верно! +2! Петя всего 10 очк. — 1-е место."},
        {"stopped", nick + p(6), "Петя: игра остановлена. Чтобы начать снова, напишите !старт"},
        {"standings entry", nick + ">" + "      " + " " + "12" + p(9), "Петя>       12 очк."},
        {"skipped", nick + " " + "-10" + p(10), "Петя -10 очк. за пропуск слова."},
        {"next word", p(11) + " [url]" + cp("кинолог") + "[/url]",
         "Следующее слово: [url]кинолог[/url]"},
        {"topic", p(12) + " " + cp("кинолог"), "Текущее слово: кинолог"},
        {"started", nick + p(13),
         "Петя начинает игру! Составляйте из букв слова другие существительные в именительном "
         "падеже единственного числа."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(encoding::toUtf8(row.message), row.want);
    }
    for (std::size_t n : {0u, 1u, 7u, 8u, 14u}) {  // messages of their own
        SCOPED_TRACE(n);
        EXPECT_FALSE(p(n).empty());
        EXPECT_NE(p(n).front(), ' ');
    }
}

// The bot warns about a data file that looks like UTF-8; the shipped ones must not.
TEST(ShippedFiles, AreNotTakenForUtf8) {
    for (const char* name : data_files::kAll) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(utf8_check::looksLikeUtf8(load(name).Text()));
    }
}

TEST(ShippedTables, StartEmpty) {
    EXPECT_EQ(load("Admins.txt").Text(), "");
    EXPECT_EQ(load("scores.txt").Text(), "");
}

}  // namespace

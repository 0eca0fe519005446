#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Counting the words a player can make from a given word, by the game's own rule: a sub-word
// fits the word's letters byte for byte, is not the word itself, has at least three bytes and,
// when pieces are forbidden, does not occur inside the word.
namespace wordlist {

/// The distinct texts s for which " " + s + " " occurs in a dictionary text, in order of first
/// occurrence. Those are exactly the texts between two spaces; one holding a line break can
/// never be a guess and is left out.
std::vector<std::string> dictionaryWords(std::string_view dictionaryText);

/// A word's letters as the counting sees them.
struct LetterProfile {
    std::uint32_t mask = 0;  // bit (byte & 31) is set for every byte the word holds
    std::vector<std::pair<unsigned char, std::uint32_t>> counts;  // distinct byte, occurrences

    static LetterProfile of(std::string_view word);
};

struct SubWordRule {
    bool piecesForbidden = true;
    std::size_t minLength = 3;
};

/// The dictionary prepared for many counts: its words with their profiles, longest last.
class SubWordCounter {
public:
    SubWordCounter(const std::vector<std::string>& words, SubWordRule rule);

    std::size_t count(std::string_view word) const;

private:
    struct Entry {
        std::string text;
        LetterProfile profile;
    };
    std::vector<Entry> m_entries;  // by length, so a count stops at the first longer word
    SubWordRule m_rule;
};

struct Selection {
    std::size_t minLength = 7;
    std::size_t maxLength = 12;
    std::size_t minCount = 30;
};

struct Candidate {
    std::string word;
    std::size_t count = 0;

    bool operator==(const Candidate&) const = default;
};

/// Every dictionary word of the selected length (and, when familiar is not empty, found in it)
/// with at least minCount sub-words, in dictionary order. progress(done, total) is called now
/// and then while the counting runs.
std::vector<Candidate> selectCandidates(
    const std::vector<std::string>& words, const std::vector<std::string>& familiar,
    const SubWordRule& rule, const Selection& selection,
    const std::function<void(std::size_t, std::size_t)>& progress = {});

}  // namespace wordlist

/*
 * Turns a dictionary text into a word list and counts, for each candidate, the dictionary words
 * that can be spelled from its bytes. SubWordCounter profiles every entry once and keeps entries
 * sorted by length, so count can stop early and reject most entries by mask before the exact
 * check; selectCandidates runs every chosen word through one shared counter.
 */
#include "tools/wordlist/subwords.h"

#include <algorithm>
#include <unordered_set>

namespace wordlist {

std::vector<std::string> dictionaryWords(std::string_view dictionaryText) {
    std::vector<std::string> words;
    std::unordered_set<std::string_view> seen;
    // Each space closes one word and opens the next, so text before the first space or after the
    // last is never taken: " cat  dog cat \r\nx " gives cat and dog, dropping the empty text of
    // the double space, the repeated cat and the text holding CR LF.
    std::size_t space = dictionaryText.find(' ');
    while (space != std::string_view::npos) {
        const std::size_t next = dictionaryText.find(' ', space + 1);
        if (next == std::string_view::npos) {
            break;
        }
        const std::string_view word = dictionaryText.substr(space + 1, next - space - 1);
        if (!word.empty() && word.find_first_of("\r\n") == std::string_view::npos &&
            seen.insert(word).second) {
            words.emplace_back(word);
        }
        space = next;
    }
    return words;
}

LetterProfile LetterProfile::of(std::string_view word) {
    std::array<std::uint32_t, 256> counts{};
    LetterProfile profile;
    for (const char c : word) {
        const auto b = static_cast<unsigned char>(c);
        // A pair is added on a byte's first sight with count 0 and filled in below, so counts
        // lists distinct bytes in first-occurrence order: "abca" gives (a,2), (b,1), (c,1).
        if (counts[b]++ == 0) {
            profile.counts.emplace_back(b, 0);
        }
        profile.mask |= std::uint32_t{1} << (b & 31);
    }
    for (auto& [byte, n] : profile.counts) {
        n = counts[byte];
    }
    return profile;
}

namespace {

bool fitsCounts(const std::array<std::uint32_t, 256>& available, const LetterProfile& sub) {
    return std::all_of(sub.counts.begin(), sub.counts.end(),
                       [&](const auto& bc) { return available[bc.first] >= bc.second; });
}

std::array<std::uint32_t, 256> countsOf(std::string_view word) {
    std::array<std::uint32_t, 256> counts{};
    for (const char c : word) {
        ++counts[static_cast<unsigned char>(c)];
    }
    return counts;
}

bool passesWordRules(std::string_view word, std::string_view sub, const SubWordRule& rule) {
    if (sub.size() < rule.minLength || sub == word) {
        return false;
    }
    return !rule.piecesForbidden || word.find(sub) == std::string_view::npos;
}

}  // namespace

SubWordCounter::SubWordCounter(const std::vector<std::string>& words, SubWordRule rule)
    : m_rule(rule) {
    m_entries.reserve(words.size());
    for (const auto& w : words) {
        if (w.size() >= rule.minLength) {
            m_entries.push_back({w, LetterProfile::of(w)});
        }
    }
    // Stable, so words of equal length keep dictionary order; count relies on ascending length to
    // break at the first longer entry.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.text.size() < b.text.size(); });
}

std::size_t SubWordCounter::count(std::string_view word) const {
    const auto available = countsOf(word);
    const std::uint32_t mask = LetterProfile::of(word).mask;
    std::size_t n = 0;
    for (const Entry& e : m_entries) {
        if (e.text.size() > word.size()) {
            break;
        }
        // Bytes 32 apart share a mask bit, so the mask can only rule out: a bit set in the entry
        // but not in the word means some byte is missing, a cheap rejection before fitsCounts
        // decides exactly.
        if ((e.profile.mask & ~mask) != 0 || !fitsCounts(available, e.profile)) {
            continue;
        }
        if (passesWordRules(word, e.text, m_rule)) {
            ++n;
        }
    }
    return n;
}

std::vector<Candidate> selectCandidates(
    const std::vector<std::string>& words, const std::vector<std::string>& familiar,
    const SubWordRule& rule, const Selection& selection,
    const std::function<void(std::size_t, std::size_t)>& progress) {
    const std::unordered_set<std::string> known(familiar.begin(), familiar.end());
    std::vector<const std::string*> chosen;
    for (const auto& w : words) {
        if (w.size() >= selection.minLength && w.size() <= selection.maxLength &&
            (known.empty() || known.contains(w))) {
            chosen.push_back(&w);
        }
    }
    // The counter holds every dictionary word, not only chosen or familiar ones, so sub-words come
    // from the whole dictionary.
    const SubWordCounter counter(words, rule);
    std::vector<Candidate> result;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        // Called at 0, 256, 512 and so on, then once with done equal to total, even when nothing
        // was chosen (0, 0).
        if (progress && i % 256 == 0) {
            progress(i, chosen.size());
        }
        const std::size_t n = counter.count(*chosen[i]);
        if (n >= selection.minCount) {
            result.push_back({*chosen[i], n});
        }
    }
    if (progress) {
        progress(chosen.size(), chosen.size());
    }
    return result;
}

}  // namespace wordlist

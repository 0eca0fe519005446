#include "game/dictionary.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <utility>

#include "data/linelist.h"
#include "data/text.h"

namespace {

/// Whether the run at start is the word, ignoring case. No indexed word holds a space, so the
/// word's bytes followed by a space are the whole run.
bool runIs(std::string_view text, std::size_t start, std::string_view word,
           const unsigned char* upper) {
    if (text.size() - start <= word.size() || text[start + word.size()] != ' ') {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (upper[static_cast<unsigned char>(text[start + i])] !=
            upper[static_cast<unsigned char>(word[i])]) {
            return false;
        }
    }
    return true;
}

/// " " + word + " " in the text, ignoring case, without a copy of the text.
bool searchIgnoringCase(std::string_view text, std::string_view word) {
    const std::string needle = " " + text::upper(word) + " ";
    const auto& upper = text::upperTable();
    std::size_t at = text.find(' ');
    while (at != std::string_view::npos && text.size() - at >= needle.size()) {
        std::size_t k = 1;
        while (k < needle.size() && upper[static_cast<unsigned char>(text[at + k])] ==
                                        static_cast<unsigned char>(needle[k])) {
            ++k;
        }
        if (k == needle.size()) {
            return true;
        }
        at = text.find(' ', at + 1);
    }
    return false;
}

constexpr std::size_t kMinimumSlots = 16;

/// Slots for the given number of words, at most three quarters full.
std::size_t slotsFor(std::size_t words) {
    return std::max(kMinimumSlots, words + words / 3 + 1);
}

/// Calls f(start, end, hash) for every run of non-space bytes with a space on each side, in
/// one pass that hashes as it looks for the spaces.
template <typename F>
void forEachRun(std::string_view text, const unsigned char* upper, F f) {
    std::size_t start = std::string_view::npos;  // none before the first space
    std::uint64_t h = text::kHashStart;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ') {
            if (start < i) {
                f(start, i, text::hashFinish(h));
            }
            start = i + 1;
            h = text::kHashStart;
        } else {
            h = text::hashStep(h, upper[c]);
        }
    }
}

/// About the number of runs that begin with no line break: a count of the spaces followed by
/// anything else, which a run without a closing space may overstate.
std::size_t countWords(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t words = 0;
    // Bitwise, without a branch: a third faster over megabytes.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const unsigned char next = bytes[i + 1];
        words += static_cast<std::size_t>((bytes[i] == ' ') & (next != ' ') & (next != '\r') &
                                          (next != '\n'));
    }
    return words;
}

std::size_t slotOf(std::uint64_t hash, std::size_t slots) {
    return static_cast<std::size_t>(((hash >> 32) * slots) >> 32);
}

}  // namespace

Dictionary::Dictionary(const LineList& list) : m_list(list), m_upper(text::upperTable().data()) {}

bool Dictionary::contains(std::string_view word) const {
    prepare();
    const std::string& text = m_list.Text();
    if (!m_indexed || word.empty() || word.find(' ') != std::string_view::npos) {
        // A word with spaces inside spans several runs; such guesses are rare.
        return searchIgnoringCase(text, word);
    }
    const std::size_t slot = findSlot(text, word, text::hashIgnoringCase(word));
    return m_slots[slot] != 0;
}

void Dictionary::prepare() const {
    if (m_built && m_revision == m_list.revision()) {
        return;
    }
    const std::string_view text = m_list.Text();
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_used = 0;
    const auto offsetBits = static_cast<unsigned>(std::bit_width(text.size()));
    m_indexed = offsetBits <= 32;
    if (m_indexed) {
        // More tag bits than 16 would hardly spare a comparison more.
        m_tagBits = std::min(16u, 32 - offsetBits);
        // The runs between the line breaks' spaces are mostly the one run "\r\n": leave them
        // out of the count, and let the table grow if they were many different ones after all.
        m_slots.assign(slotsFor(countWords(text)), 0);
        // A slot is a miss in the cache: ask for it some words ahead of its insertion.
        constexpr std::size_t kAhead = 16;
        struct Run {
            std::size_t start;
            std::size_t end;
            std::uint64_t hash;
        };
        std::array<Run, kAhead> ahead{};
        std::size_t seen = 0;
        bool lineBreakSeen = false;
        forEachRun(text, m_upper, [&](std::size_t start, std::size_t end, std::uint64_t hash) {
            if (end - start == 2 && text[start] == '\r' && text[start + 1] == '\n' &&
                std::exchange(lineBreakSeen, true)) {
                return;
            }
            __builtin_prefetch(&m_slots[slotOf(hash, m_slots.size())]);
            Run& oldest = ahead[seen++ % kAhead];
            if (seen > kAhead) {
                insert(text, oldest.start, oldest.end, oldest.hash);
            }
            oldest = {start, end, hash};
        });
        for (std::size_t i = seen > kAhead ? seen - kAhead : 0; i < seen; ++i) {
            const Run& run = ahead[i % kAhead];
            insert(text, run.start, run.end, run.hash);
        }
    }
    m_revision = m_list.revision();
    m_built = true;
}

std::size_t Dictionary::findSlot(std::string_view text, std::string_view word,
                                 std::uint64_t hash) const {
    const std::uint32_t tagMask = (std::uint32_t{1} << m_tagBits) - 1;
    const std::uint32_t tag = static_cast<std::uint32_t>(hash) & tagMask;
    std::size_t slot = slotOf(hash, m_slots.size());
    for (;;) {
        const std::uint32_t entry = m_slots[slot];
        if (entry == 0) {
            return slot;
        }
        if ((entry & tagMask) == tag && runIs(text, entry >> m_tagBits, word, m_upper)) {
            return slot;
        }
        slot = slot + 1 == m_slots.size() ? 0 : slot + 1;
    }
}

void Dictionary::insert(std::string_view text, std::size_t start, std::size_t end,
                        std::uint64_t hash) const {
    if ((m_used + 1) * 4 > m_slots.size() * 3) {
        grow(text);
    }
    const std::string_view word = text.substr(start, end - start);
    const std::size_t slot = findSlot(text, word, hash);
    if (m_slots[slot] != 0) {
        return;  // the same word again
    }
    const std::uint32_t tagMask = (std::uint32_t{1} << m_tagBits) - 1;
    m_slots[slot] = static_cast<std::uint32_t>(start << m_tagBits) |
                    (static_cast<std::uint32_t>(hash) & tagMask);
    ++m_used;
}

void Dictionary::grow(std::string_view text) const {
    std::vector<std::uint32_t> old(m_slots.size() * 2, 0);
    old.swap(m_slots);
    m_used = 0;
    for (const std::uint32_t entry : old) {
        if (entry != 0) {
            const std::size_t start = entry >> m_tagBits;
            const std::size_t end = text.find(' ', start);
            insert(text, start, end, text::hashIgnoringCase(text.substr(start, end - start)));
        }
    }
}

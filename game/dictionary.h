#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class LineList;

/// The dictionary test of a guess: " " + word + " " occurs in the dictionary's text, ignoring
/// case. The words are indexed once per change of the list, in place in the list's text: the
/// index costs four bytes and a third a word, not a copy of the text.
class Dictionary {
public:
    explicit Dictionary(const LineList& list);
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    bool contains(std::string_view word) const;
    /// Indexes the list as it is now, so that the next guess finds the index ready; contains
    /// does it itself after a change of the list.
    void prepare() const;

private:
    std::size_t findSlot(std::string_view text, std::string_view word, std::uint64_t hash) const;
    void insert(std::string_view text, std::size_t start, std::size_t end,
                std::uint64_t hash) const;
    void grow(std::string_view text) const;

    const LineList& m_list;
    const unsigned char* m_upper;  // the code page's upper case of each byte
    mutable bool m_built = false;
    mutable std::uint64_t m_revision = 0;
    // Open addressing over every run of non-space bytes with a space on each side, exactly the
    // space-free words for which " " + word + " " occurs. A slot holds the run's offset in the
    // text above m_tagBits bits of its hash, 0 when empty. A text too long for 32-bit slots is
    // searched instead.
    mutable bool m_indexed = false;
    mutable unsigned m_tagBits = 0;
    mutable std::size_t m_used = 0;
    mutable std::vector<std::uint32_t> m_slots;
};

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

class LineList;

/// The dictionary test of a guess: " " + word + " " occurs in the dictionary's text, ignoring
/// case. What it needs is derived once per change of the list, not at every guess.
class Dictionary {
public:
    explicit Dictionary(const LineList& list) : m_list(list) {}
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    bool Contains(std::string_view word) const;

private:
    void refresh() const;

    const LineList& m_list;
    mutable bool m_built = false;
    mutable std::uint64_t m_revision = 0;
    mutable std::string m_upper;
    // Every run of non-space bytes with a space on each side: exactly the space-free words
    // for which " " + word + " " occurs. Views into m_upper.
    mutable std::unordered_set<std::string_view> m_words;
};

#include "game/dictionary.h"

#include "data/linelist.h"
#include "data/text.h"

bool Dictionary::Contains(std::string_view word) const {
    refresh();
    const std::string key = text::upper(word);
    if (!key.empty() && key.find(' ') == std::string::npos) {
        return m_words.count(std::string_view(key)) != 0;
    }
    // A word with spaces inside spans several runs; such guesses are rare, so search the text.
    return m_upper.find(" " + key + " ") != std::string::npos;
}

void Dictionary::refresh() const {
    if (m_built && m_revision == m_list.Revision()) {
        return;
    }
    m_words.clear();
    m_upper = text::upper(m_list.Text());
    std::size_t space = m_upper.find(' ');
    while (space != std::string::npos) {
        const std::size_t next = m_upper.find(' ', space + 1);
        if (next == std::string::npos) {
            break;
        }
        if (next > space + 1) {
            m_words.emplace(std::string_view(m_upper).substr(space + 1, next - space - 1));
        }
        space = next;
    }
    m_revision = m_list.Revision();
    m_built = true;
}

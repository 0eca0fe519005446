/*
 * Keeps the score list, its index and a saved copy in step. Every read goes through index(), which
 * rebuilds the index when the list's revision has moved. Every change first keeps a copy of the
 * list as last saved, so that a failing save can restore it. The copy lives from the first change
 * after a save until the next save or an outside change.
 */
#include "game/score_table.h"

ScoreTable::ScoreTable(LineList& lines, std::string fileName)
    : m_lines(lines), m_fileName(std::move(fileName)) {}

std::optional<ScoreTable::Entry> ScoreTable::parse(std::string_view line) {
    if (const auto read = readScoreLine(line)) {
        return Entry{read->score, std::string(read->name)};
    }
    return std::nullopt;
}

bool ScoreTable::acceptsNick(std::string_view nick) {
    // The view of length 3 is needed so that the NUL byte is part of the set along with CR and LF.
    return nick.size() <= kMaxNameBytes &&
           nick.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

ScoreIndex& ScoreTable::index() const {
    if (!m_index || !m_index->describes(m_lines)) {
        m_saved.reset();  // the list was changed from outside: that is the state to keep
        m_index.emplace(m_lines);
    }
    return *m_index;
}

void ScoreTable::keepSaved() {
    // index() runs first, because an outside change drops the old saved copy there; the copy taken
    // next is then of the list as it now stands.
    index();
    if (!m_saved) {
        m_saved = m_lines;
    }
}

void ScoreTable::Wri(std::string_view nick, std::int32_t points) {
    keepSaved();
    index().addPoints(m_lines, nick, points);
    try {
        m_lines.Save(m_fileName);
    } catch (...) {
        // Memory must say what the file says, or the failed change would count again.
        m_lines = std::move(*m_saved);
        m_saved.reset();
        throw;
    }
    // Memory and file agree now, so the next change takes a fresh copy.
    m_saved.reset();
}

std::int32_t ScoreTable::ScoreOf(std::string_view nick) const {
    const ScoreIndex& players = index();
    const auto line = players.lineOf(nick);
    return line ? players.scoreAt(*line) : 0;
}

std::size_t ScoreTable::PlaceOf(std::string_view nick) const {
    // A player without a line has total 0. E.g. with scores 9, 5, 5, a player with 5 gets 1, shown
    // as place 2.
    return index().countAbove(ScoreOf(nick));
}

void ScoreTable::Sort() {
    // An ordered table is left alone and takes no saved copy; otherwise the copy lets a failing
    // Wri undo the new order as well.
    if (index().ordered()) {
        return;
    }
    keepSaved();
    index().sort(m_lines);
}

void ScoreTable::prepare() {
    index().prepareSort(m_lines);
}

std::vector<ScoreTable::Entry> ScoreTable::entries() const {
    std::vector<Entry> out;
    for (std::size_t i = 0; i < m_lines.Count(); ++i) {
        if (auto entry = parse(m_lines.view(i))) {
            out.push_back(*std::move(entry));
        }
    }
    return out;
}

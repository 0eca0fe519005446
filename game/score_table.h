#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/linelist.h"
#include "game/score_index.h"

/// The score table, one "score=nick" line per player, saved to its file after every change.
/// A line whose score part does not convert, or that has no "=", is kept as it stands but
/// belongs to nobody and takes no part in ordering or standings.
///
/// What it derives from its lines is one index, made for one revision of the list: the
/// table's own changes go through it, and a list changed from outside is indexed anew. A save
/// that fails puts the table back as the file has it.
class ScoreTable {
public:
    ScoreTable(LineList& lines, std::string fileName);

    struct Entry {
        std::int32_t score = 0;
        std::string name;  // the name part: after the first "=", at most 256 bytes
    };
    /// The entry of a sound line; nullopt for a malformed one.
    static std::optional<Entry> parse(std::string_view line);

    /// A nick that can be written as one line and found again.
    static bool acceptsNick(std::string_view nick);

    /// Adds points to the player's line, or adds a line, and saves the file. When the save
    /// fails, the table is put back as it was at the last save (this change and any order
    /// Sort made since are undone) and the failure goes on to the caller.
    void Wri(std::string_view nick, std::int32_t points);
    /// The player's total; 0 when the player has no line.
    std::int32_t ScoreOf(std::string_view nick) const;
    /// How many sound lines score higher than the player: the place shown is this + 1.
    std::size_t PlaceOf(std::string_view nick) const;
    /// Orders the whole table, highest first, equal scores and malformed lines keeping their
    /// order, malformed lines last. Memory only: the next Wri saves it.
    void Sort();

    /// Indexes the table and orders a copy of it now, at start-up, rather than at the first
    /// guess: the first Sort of a big table in file order is its one costly pass. The lines
    /// keep their order until a Sort, which takes the ordered copy.
    void prepare();

    /// The sound lines in table order.
    std::vector<Entry> entries() const;

private:
    /// The index of the list as it is now.
    ScoreIndex& index() const;
    /// Keeps the table as the file has it, before the first change since the last save.
    void keepSaved();

    LineList& m_lines;
    std::string m_fileName;
    mutable std::optional<ScoreIndex> m_index;
    mutable std::optional<LineList> m_saved;  // the table as last saved, while it differs
};

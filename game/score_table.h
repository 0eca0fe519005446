#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/linelist.h"

/// The score table, one "score=nick" line per player, saved to its file after every change.
/// A line whose score part does not convert, or that has no "=", is kept as it stands but
/// belongs to nobody and takes no part in ordering or standings.
///
/// The table keeps an index of its players by upper-cased name and each line's score, kept up
/// to date through its own changes and rebuilt when the list changes from outside. A save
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
    static constexpr std::uint32_t kNobody = UINT32_MAX;

    /// Brings the index up to the list's revision; a change from outside rebuilds it.
    void refresh() const;
    /// The name part of a sound line, ignoring its score.
    std::string_view nameOfLine(std::size_t line) const;
    /// The player's slot in the name table: one holding the player, or the empty one where
    /// the name would go.
    std::size_t slotOf(std::string_view name) const;
    void addPlayer(std::uint32_t player, std::string_view name) const;
    /// Index of the player's line: the first sound line whose name equals the nick, ignoring case.
    std::optional<std::size_t> lineOf(std::string_view nick) const;
    /// Keeps the table as the file has it, before the first change since the last save.
    void keepSaved();

    LineList& m_lines;
    std::string m_fileName;

    // Derived from the list at m_revision: each line's score (or none for a malformed one),
    // each line's player and each player's line, and an open-addressed table of the players
    // by the hash of their upper-cased name, compared through the lines themselves.
    mutable std::uint64_t m_revision = 0;
    mutable bool m_built = false;
    mutable bool m_sameNames = false;  // two sound lines share a name
    mutable std::vector<std::int64_t> m_keys;
    mutable std::vector<std::uint32_t> m_playerOf;
    mutable std::vector<std::uint32_t> m_lineOf;
    struct Slot {
        std::uint32_t player = kNobody;
        std::uint32_t hash = 0;  // the high half of the name's hash, to skip most comparisons
    };
    mutable std::vector<Slot> m_slots;

    mutable std::optional<LineList> m_saved;  // the table as last saved, while it differs

    // What prepare worked out for the list at that revision: the order, and the lines in it.
    struct PreparedOrder {
        std::uint64_t revision = 0;
        std::vector<std::uint32_t> order;
        LineList lines;
    };
    std::optional<PreparedOrder> m_prepared;
};

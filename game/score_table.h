#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LineList;

/// The score table, one "score=nick" line per player, saved to its file after every change.
/// A line whose score part does not convert, or that has no "=", is kept as it stands but
/// belongs to nobody and takes no part in ordering or standings.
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

    /// Adds points to the player's line, or adds a line, and saves the file.
    void Wri(std::string_view nick, std::int32_t points);
    /// The player's total; 0 when the player has no line.
    std::int32_t ScoreOf(std::string_view nick) const;
    /// How many sound lines score higher than the player: the place shown is this + 1.
    std::size_t PlaceOf(std::string_view nick) const;
    /// Orders the whole table, highest first, equal scores and malformed lines keeping their
    /// order, malformed lines last. Memory only: the next Wri saves it.
    void Sort();

    /// The sound lines in table order.
    std::vector<Entry> entries() const;

private:
    /// Index of the player's line: the first sound line whose name equals the nick, ignoring case.
    std::optional<std::size_t> lineOf(std::string_view nick) const;

    LineList& m_lines;
    std::string m_fileName;
};

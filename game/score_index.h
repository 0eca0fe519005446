#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/linelist.h"

/// The most bytes of a line's name part.
inline constexpr std::size_t kMaxNameBytes = 256;

/// A score line as the table reads it: the score part converted, and the name part, the bytes
/// after the first "=", at most kMaxNameBytes of them.
struct ScoreLine {
    std::int32_t score = 0;
    std::string_view name;
};
/// nullopt for a line of nobody: one without "=", or whose score part is no number.
std::optional<ScoreLine> readScoreLine(std::string_view line);

/// What the score table derives from its lines: each line's score, and each player's line,
/// the first sound line whose name equals the player's, ignoring case. It is built from the
/// list and names the revision it describes, so that a list changed from outside is read
/// anew; the table's own changes are made through it, so that it follows them.
class ScoreIndex {
public:
    explicit ScoreIndex(const LineList& lines);

    bool describes(const LineList& lines) const { return m_revision == lines.revision(); }

    std::optional<std::size_t> lineOf(std::string_view nick) const;
    std::int32_t scoreAt(std::size_t line) const {
        return static_cast<std::int32_t>(m_lines[line].key);
    }
    /// How many sound lines score higher than the total.
    std::size_t countAbove(std::int32_t total) const;
    /// Highest score first, the lines of nobody last.
    bool ordered() const;

    /// Adds the points to the player's line, which takes the nick as given, or adds the line
    /// "points=nick".
    void addPoints(LineList& lines, std::string_view nick, std::int32_t points);
    /// Puts the lines in order: highest score first, equal scores in their order, the lines of
    /// nobody last in theirs.
    void sort(LineList& lines);
    /// Orders a copy of the lines now, which the next sort takes if nothing changed meanwhile:
    /// a big table read in file order costs its one long pass while nobody waits.
    void prepareSort(const LineList& lines);

private:
    static constexpr std::uint32_t kNobody = UINT32_MAX;

    /// Names equal ignoring case are one player.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const;
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    struct Line {
        std::int64_t key;      // the score; below every score for a line of nobody
        std::uint32_t player;  // kNobody: a line of nobody, or a later line of a name seen
    };
    struct Sorted {
        std::vector<std::uint32_t> order;
        LineList lines;
    };

    /// The lines, highest key first, equal keys in line order: line i of the result is line
    /// order[i]. A table that one change put out of order is two or three ordered runs, merged
    /// in linear time; any other is sorted.
    static std::vector<std::uint32_t> orderOf(const std::vector<Line>& lines);
    /// Follows the lines into the order, in which line i is what line order[i] was.
    void follow(const LineList& lines, const std::vector<std::uint32_t>& order);

    std::uint64_t m_revision;
    // A player is a number given at first sight, so that a new order of the lines moves the
    // two vectors and leaves the names where they are.
    std::vector<Line> m_lines;
    std::vector<std::uint32_t> m_lineOf;  // by player
    std::unordered_map<std::string, std::uint32_t, NameHash, NameEqual> m_players;
    bool m_sameNames = false;  // two sound lines share a name
    std::optional<Sorted> m_sorted;
};

/*
 * Builds an index over the score list: each line gets a 64-bit key, and each distinct name,
 * compared ignoring case, gets a player number that maps to its line through m_lineOf. Lookups and
 * counts read only this index. addPoints, sort and follow change the list and the index together
 * and stamp the list's revision. A change whose effect on parsing the list is uncertain rebuilds
 * the whole index from the list instead.
 */
#include "game/score_index.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "data/intconv.h"
#include "data/text.h"

namespace {

// The key of a line of nobody, which sinks under all sound ones.
constexpr std::int64_t kBelowEveryScore = std::numeric_limits<std::int64_t>::min();

}  // namespace

std::optional<ScoreLine> readScoreLine(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    try {
        // substr clips the name to kMaxNameBytes; e.g. "12=Ann" reads as score 12 with name "Ann".
        // The name is a view into line and is valid only while that text lives.
        return ScoreLine{strToInt(line.substr(0, eq)), line.substr(eq + 1, kMaxNameBytes)};
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

std::size_t ScoreIndex::NameHash::operator()(std::string_view name) const {
    return static_cast<std::size_t>(text::hashIgnoringCase(name));
}

bool ScoreIndex::NameEqual::operator()(std::string_view a, std::string_view b) const {
    return text::equalsIgnoringCase(a, b);
}

ScoreIndex::ScoreIndex(const LineList& lines) : m_revision(lines.revision()) {
    const std::size_t count = lines.Count();
    m_lines.reserve(count);
    m_players.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto line = readScoreLine(lines.view(i));
        if (!line) {
            m_lines.push_back({kBelowEveryScore, kNobody});
            continue;
        }
        const auto player = static_cast<std::uint32_t>(m_lineOf.size());
        if (m_players.try_emplace(std::string(line->name), player).second) {
            m_lines.push_back({line->score, player});
            m_lineOf.push_back(static_cast<std::uint32_t>(i));
        } else {
            m_lines.push_back({line->score, kNobody});
            m_sameNames = true;
        }
    }
}

std::optional<std::size_t> ScoreIndex::lineOf(std::string_view nick) const {
    const auto found = m_players.find(nick);
    if (found == m_players.end()) {
        return std::nullopt;
    }
    return m_lineOf[found->second];
}

// A line of nobody has the lowest int64 key, so it is never counted.
std::size_t ScoreIndex::countAbove(std::int32_t total) const {
    return static_cast<std::size_t>(std::count_if(
        m_lines.begin(), m_lines.end(), [total](const Line& line) { return line.key > total; }));
}

bool ScoreIndex::ordered() const {
    return std::is_sorted(m_lines.begin(), m_lines.end(),
                          [](const Line& a, const Line& b) { return a.key > b.key; });
}

void ScoreIndex::addPoints(LineList& lines, std::string_view nick, std::int32_t points) {
    // Any change makes a prepared sorted copy stale, so sort must not take it.
    m_sorted.reset();
    const std::string name(nick);
    if (const auto line = lineOf(nick)) {
        const std::int32_t total = saturatingAdd(scoreAt(*line), points);
        lines.Put(*line, intToStr(total) + "=" + name);
        m_lines[*line].key = total;
    } else {
        const std::size_t before = lines.Count();
        lines.Add(intToStr(points) + "=" + name);
        // A nick with a line break, or a longer one than a name part holds, reads back as
        // another line or another name: read the list again.
        const auto added = lines.Count() == before + 1 ? readScoreLine(lines.view(before))
                                                       : std::optional<ScoreLine>{};
        // E.g. a 300-byte nick reads back as only its first 256 bytes, which differ from the nick,
        // so the index is rebuilt from the list instead of being patched.
        if (!added || added->name != nick) {
            *this = ScoreIndex(lines);
            return;
        }
        const auto player = static_cast<std::uint32_t>(m_lineOf.size());
        m_players.try_emplace(name, player);
        m_lines.push_back({points, player});
        m_lineOf.push_back(static_cast<std::uint32_t>(before));
    }
    // Stamping the list's revision keeps describes true, so the table does not rebuild the index
    // after a change made through it.
    m_revision = lines.revision();
}

std::vector<std::uint32_t> ScoreIndex::orderOf(const std::vector<Line>& lines) {
    std::vector<std::uint32_t> order(lines.size());
    std::iota(order.begin(), order.end(), 0u);
    const auto higher = [&lines](std::uint32_t a, std::uint32_t b) {
        return lines[a].key > lines[b].key;
    };
    constexpr int kFewRuns = 8;
    auto ordered = std::is_sorted_until(order.begin(), order.end(), higher);
    for (int runs = 1; ordered != order.end() && runs < kFewRuns; ++runs) {
        const auto next = std::is_sorted_until(ordered, order.end(), higher);
        std::inplace_merge(order.begin(), ordered, next, higher);
        ordered = next;
    }
    if (ordered != order.end()) {
        std::stable_sort(order.begin(), order.end(), higher);
    }
    return order;
}

void ScoreIndex::sort(LineList& lines) {
    std::vector<std::uint32_t> order;
    // m_sorted exists only if no addPoints or prepareSort has run since it was made, so its order
    // still fits m_lines.
    if (m_sorted) {
        order = std::move(m_sorted->order);
        lines = std::move(m_sorted->lines);
    } else {
        order = orderOf(m_lines);
        lines.reorder(order);
    }
    m_sorted.reset();
    if (m_sameNames) {
        // Which of two same names comes first may have changed: read the list again.
        *this = ScoreIndex(lines);
        return;
    }
    follow(lines, order);
}

void ScoreIndex::prepareSort(const LineList& lines) {
    m_sorted.reset();
    if (!ordered()) {
        Sorted sorted{orderOf(m_lines), lines};
        sorted.lines.reorder(sorted.order);
        m_sorted = std::move(sorted);
    }
}

// Rewrites m_lines in the new order and moves each player's m_lineOf entry to where its line went.
// Names in m_players need no change.
void ScoreIndex::follow(const LineList& lines, const std::vector<std::uint32_t>& order) {
    // A blank line sorted last becomes the text's final line break: one line fewer, and the
    // one gone was nobody's.
    std::vector<Line> moved(lines.Count());
    for (std::size_t i = 0; i < moved.size(); ++i) {
        moved[i] = m_lines[order[i]];
        if (moved[i].player != kNobody) {
            m_lineOf[moved[i].player] = static_cast<std::uint32_t>(i);
        }
    }
    m_lines = std::move(moved);
    m_revision = lines.revision();
}

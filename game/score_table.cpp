#include "game/score_table.h"

#include <algorithm>
#include <limits>

#include "data/intconv.h"
#include "data/text.h"

namespace {

constexpr std::size_t kMaxName = 256;
// Below every score: a malformed line sinks under all sound ones.
constexpr std::int64_t kMalformed = std::numeric_limits<std::int64_t>::min();

// Highest key first, equal keys in line order. Each line becomes one number that orders
// by key and then by line, so that every ordering is stable. A table that one change put
// out of order is a few ordered runs, merged in linear time; any other is sorted in n log n.
std::vector<std::uint32_t> stableOrder(const std::vector<std::int64_t>& keys) {
    constexpr std::uint64_t kLineBits = 31;
    constexpr std::uint64_t kLineMask = (std::uint64_t{1} << kLineBits) - 1;
    const std::size_t n = keys.size();
    if (n > kLineMask) {
        // More lines than the number has room for: sort the lines themselves.
        std::vector<std::uint32_t> order(n);
        for (std::size_t i = 0; i < n; ++i) {
            order[i] = static_cast<std::uint32_t>(i);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&keys](std::uint32_t x, std::uint32_t y) { return keys[x] > keys[y]; });
        return order;
    }
    std::vector<std::uint64_t> a(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Scores map to 1 .. 2^32 above the malformed 0; the later line weighs less.
        const std::uint64_t biased =
            keys[i] == kMalformed ? 0
                                  : static_cast<std::uint64_t>(
                                        keys[i] - std::numeric_limits<std::int32_t>::min() + 1);
        a[i] = (biased << kLineBits) | (kLineMask - i);
    }
    std::vector<std::size_t> runs{0};
    for (std::size_t i = 1; i < n; ++i) {
        if (a[i - 1] < a[i]) {
            runs.push_back(i);
        }
    }
    runs.push_back(n);
    constexpr std::size_t kFewRuns = 64;
    if (runs.size() > kFewRuns) {
        std::sort(a.begin(), a.end(), std::greater<>());
    } else {
        std::vector<std::uint64_t> b(n);
        while (runs.size() > 2) {
            std::vector<std::size_t> merged{0};
            std::size_t r = 0;
            for (; r + 2 < runs.size(); r += 2) {
                std::merge(a.begin() + static_cast<std::ptrdiff_t>(runs[r]),
                           a.begin() + static_cast<std::ptrdiff_t>(runs[r + 1]),
                           a.begin() + static_cast<std::ptrdiff_t>(runs[r + 1]),
                           a.begin() + static_cast<std::ptrdiff_t>(runs[r + 2]),
                           b.begin() + static_cast<std::ptrdiff_t>(runs[r]), std::greater<>());
                merged.push_back(runs[r + 2]);
            }
            if (r + 1 < runs.size()) {
                // An odd run out waits for the next round.
                std::copy(a.begin() + static_cast<std::ptrdiff_t>(runs[r]), a.end(),
                          b.begin() + static_cast<std::ptrdiff_t>(runs[r]));
                merged.push_back(runs.back());
            }
            a.swap(b);
            runs = std::move(merged);
        }
    }
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = static_cast<std::uint32_t>(kLineMask - (a[i] & kLineMask));
    }
    return order;
}

}  // namespace

ScoreTable::ScoreTable(LineList& lines, std::string fileName)
    : m_lines(lines), m_fileName(std::move(fileName)) {}

std::optional<ScoreTable::Entry> ScoreTable::parse(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    try {
        return Entry{StrToInt(line.substr(0, eq)), std::string(line.substr(eq + 1, kMaxName))};
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

bool ScoreTable::acceptsNick(std::string_view nick) {
    return nick.size() <= kMaxName &&
           nick.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

namespace {

// The name part of a line with its score part read; kMalformed when it does not convert.
struct Parsed {
    std::int64_t key = kMalformed;
    std::string_view name;
};

Parsed parseLine(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
        return {};
    }
    try {
        return {StrToInt(line.substr(0, eq)), line.substr(eq + 1, kMaxName)};
    } catch (const ConversionError&) {
        return {};
    }
}

// The high half of the FNV-1a hash of the upper-cased name: it picks the slot and tells
// most other names apart without comparing them.
std::uint32_t hashHigh(std::string_view name) {
    const auto& upper = text::upperTable();
    std::uint64_t h = 14695981039346656037u;
    for (const char c : name) {
        h = (h ^ static_cast<unsigned char>(upper[static_cast<unsigned char>(c)])) * 1099511628211u;
    }
    return static_cast<std::uint32_t>(h >> 32);
}

}  // namespace

std::string_view ScoreTable::nameOfLine(std::size_t line) const {
    // Only sound lines are looked at, so the score part needs no second reading.
    const std::string_view text = m_lines.View(line);
    return text.substr(text.find('=') + 1, kMaxName);
}

std::size_t ScoreTable::slotOf(std::string_view name) const {
    const std::size_t mask = m_slots.size() - 1;
    const std::uint32_t hash = hashHigh(name);
    std::size_t slot = hash & mask;
    for (;; slot = (slot + 1) & mask) {
        const Slot& s = m_slots[slot];
        if (s.player == kNobody ||
            (s.hash == hash && text::equalsIgnoringCase(nameOfLine(m_lineOf[s.player]), name))) {
            return slot;
        }
    }
}

void ScoreTable::addPlayer(std::uint32_t player, std::string_view name) const {
    const std::size_t players = static_cast<std::size_t>(player) + 1;
    if (players * 2 > m_slots.size()) {
        // At most half full, so that every search ends soon at an empty slot.
        std::size_t size = 16;
        while (size < players * 4) {
            size *= 2;
        }
        m_slots.assign(size, Slot{});
        for (std::uint32_t p = 0; p < player; ++p) {
            const std::string_view other = nameOfLine(m_lineOf[p]);
            m_slots[slotOf(other)] = {p, hashHigh(other)};
        }
    }
    m_slots[slotOf(name)] = {player, hashHigh(name)};
}

void ScoreTable::refresh() const {
    if (m_built && m_revision == m_lines.Revision()) {
        return;
    }
    if (m_revision != m_lines.Revision()) {
        m_saved.reset();  // the list was replaced from outside: that is the state to keep
    }
    const std::size_t count = m_lines.Count();
    m_keys.assign(count, kMalformed);
    m_playerOf.assign(count, kNobody);
    m_lineOf.clear();
    std::size_t slots = 16;
    while (slots < count * 2) {
        slots *= 2;
    }
    m_slots.assign(slots, Slot{});
    m_sameNames = false;
    for (std::size_t i = 0; i < count; ++i) {
        const Parsed line = parseLine(m_lines.View(i));
        m_keys[i] = line.key;
        if (line.key == kMalformed) {
            continue;
        }
        // The table is large enough for every line: no growth on the way.
        Slot& slot = m_slots[slotOf(line.name)];
        if (slot.player != kNobody) {
            m_sameNames = true;
            continue;
        }
        const auto player = static_cast<std::uint32_t>(m_lineOf.size());
        m_playerOf[i] = player;
        m_lineOf.push_back(static_cast<std::uint32_t>(i));
        slot = {player, hashHigh(line.name)};
    }
    m_revision = m_lines.Revision();
    m_built = true;
}

std::optional<std::size_t> ScoreTable::lineOf(std::string_view nick) const {
    refresh();
    const std::uint32_t player = m_slots[slotOf(nick)].player;
    if (player == kNobody) {
        return std::nullopt;
    }
    return m_lineOf[player];
}

void ScoreTable::keepSaved() {
    refresh();
    if (!m_saved) {
        m_saved = m_lines;
    }
}

void ScoreTable::Wri(std::string_view nick, std::int32_t points) {
    keepSaved();
    const std::string name(nick);
    if (const auto i = lineOf(nick)) {
        const std::int32_t total = saturatingAdd(static_cast<std::int32_t>(m_keys[*i]), points);
        m_lines.Put(*i, IntToStr(total) + "=" + name);
        m_keys[*i] = total;
    } else {
        const std::size_t before = m_lines.Count();
        m_lines.Add(IntToStr(points) + "=" + name);
        if (m_lines.Count() == before + 1 && acceptsNick(nick)) {
            const auto player = static_cast<std::uint32_t>(m_lineOf.size());
            m_keys.push_back(points);
            m_playerOf.push_back(player);
            m_lineOf.push_back(static_cast<std::uint32_t>(before));
            addPlayer(player, nick);
        } else {
            m_built = false;  // a nick the index cannot follow: read the list again
        }
    }
    m_revision = m_lines.Revision();
    try {
        m_lines.Save(m_fileName);
    } catch (...) {
        // Memory must say what the file says, or the failed change would count again.
        m_lines = std::move(*m_saved);
        m_saved.reset();
        m_built = false;
        throw;
    }
    m_saved.reset();
}

std::int32_t ScoreTable::ScoreOf(std::string_view nick) const {
    const auto i = lineOf(nick);
    return i ? static_cast<std::int32_t>(m_keys[*i]) : 0;
}

std::size_t ScoreTable::PlaceOf(std::string_view nick) const {
    const std::int64_t total = ScoreOf(nick);
    return static_cast<std::size_t>(std::count_if(
        m_keys.begin(), m_keys.end(), [total](std::int64_t key) { return key > total; }));
}

void ScoreTable::Sort() {
    refresh();
    if (std::is_sorted(m_keys.begin(), m_keys.end(), std::greater<>())) {
        return;
    }
    keepSaved();
    std::vector<std::uint32_t> order;
    if (m_prepared && m_prepared->revision == m_revision) {
        order = std::move(m_prepared->order);
        m_lines = std::move(m_prepared->lines);
    } else {
        order = stableOrder(m_keys);
        m_lines.Reorder(order);
    }
    m_prepared.reset();
    std::vector<std::int64_t> keys(order.size());
    std::vector<std::uint32_t> players(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        keys[i] = m_keys[order[i]];
        players[i] = m_playerOf[order[i]];
        if (players[i] != kNobody) {
            m_lineOf[players[i]] = static_cast<std::uint32_t>(i);
        }
    }
    m_keys = std::move(keys);
    m_playerOf = std::move(players);
    m_revision = m_lines.Revision();
    if (m_sameNames || m_lines.Count() != order.size()) {
        // Which of two same names comes first may have changed, or a blank line sorted last
        // became the final line break: read the list again.
        m_built = false;
    }
}

void ScoreTable::prepare() {
    refresh();
    m_prepared.reset();
    if (!std::is_sorted(m_keys.begin(), m_keys.end(), std::greater<>())) {
        m_prepared = PreparedOrder{m_revision, stableOrder(m_keys), m_lines};
        m_prepared->lines.Reorder(m_prepared->order);
    }
}

std::vector<ScoreTable::Entry> ScoreTable::entries() const {
    std::vector<Entry> out;
    for (std::size_t i = 0; i < m_lines.Count(); ++i) {
        if (auto entry = parse(m_lines.Get(i))) {
            out.push_back(*std::move(entry));
        }
    }
    return out;
}

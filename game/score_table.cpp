#include "game/score_table.h"

#include <algorithm>

#include "data/intconv.h"
#include "data/linelist.h"
#include "data/text.h"

namespace {
constexpr std::size_t kMaxName = 256;
}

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

std::optional<std::size_t> ScoreTable::lineOf(std::string_view nick) const {
    for (std::size_t i = 0; i < m_lines.Count(); ++i) {
        const auto entry = parse(m_lines.Get(i));
        if (entry && text::equalsIgnoringCase(entry->name, nick)) {
            return i;
        }
    }
    return std::nullopt;
}

void ScoreTable::Wri(std::string_view nick, std::int32_t points) {
    const std::string name(nick);
    if (const auto i = lineOf(nick)) {
        const std::int32_t total = saturatingAdd(parse(m_lines.Get(*i))->score, points);
        m_lines.Put(*i, IntToStr(total) + "=" + name);
    } else {
        m_lines.Add(IntToStr(points) + "=" + name);
    }
    m_lines.Save(m_fileName);
}

std::int32_t ScoreTable::ScoreOf(std::string_view nick) const {
    const auto i = lineOf(nick);
    return i ? parse(m_lines.Get(*i))->score : 0;
}

std::size_t ScoreTable::PlaceOf(std::string_view nick) const {
    const std::int32_t total = ScoreOf(nick);
    const auto all = entries();
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [total](const Entry& e) { return e.score > total; }));
}

void ScoreTable::Sort() {
    struct Line {
        std::string text;
        std::optional<Entry> entry;
    };
    std::vector<Line> lines;
    for (std::size_t i = 0; i < m_lines.Count(); ++i) {
        std::string line = m_lines.Get(i);
        auto entry = parse(line);
        lines.push_back({std::move(line), std::move(entry)});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        if (a.entry && b.entry) {
            return a.entry->score > b.entry->score;
        }
        return a.entry.has_value() && !b.entry.has_value();
    });
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (m_lines.Get(i) != lines[i].text) {
            m_lines.Put(i, lines[i].text);
        }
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

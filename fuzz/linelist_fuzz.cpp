// A file's bytes, then any mix of changes and reads: the list must read as a plain text
// rebuilt at every step does, and save and reload to the same bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "data/linelist.h"
#include "fuzz_folder.h"

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The list's rules on one plain text, split again after every change.
class PlainList {
public:
    // Text enters only through normaliseLineBreaks, here and in put and add; pieces then splits at
    // CR LF alone.
    explicit PlainList(const std::string& text) : m_text(normaliseLineBreaks(text)) {}

    // Starts from one empty piece, so "a\r\nb\r\n" gives "a", "b", "" and an empty text gives a
    // single empty piece.
    std::vector<std::string> pieces() const {
        std::vector<std::string> out{""};
        for (std::size_t i = 0; i < m_text.size(); ++i) {
            if (m_text.compare(i, 2, "\r\n") == 0) {
                out.emplace_back();
                ++i;
            } else {
                out.back() += m_text[i];
            }
        }
        return out;
    }
    // A trailing empty piece is the final line break, not a line: "a\r\nb\r\n" and "a\r\nb" both
    // count 2.
    std::size_t count() const {
        const auto p = pieces();
        return p.back().empty() ? p.size() - 1 : p.size();
    }
    // Reads at or past the count give an empty string, and a line reads only its first 4096 bytes.
    std::string get(std::size_t i) const {
        return i < count() ? pieces()[i].substr(0, 4096) : std::string();
    }
    // An index equal to the count can still name the empty piece after a final break, which put
    // fills, dropping that break: "a\r\n" with put(1, "b") becomes "a\r\nb". Indexes past every
    // piece change nothing.
    void put(std::size_t i, const std::string& s) {
        auto p = pieces();
        if (i < p.size()) {
            p[i] = normaliseLineBreaks(s);
            join(p);
        }
    }
    // After a final break the line goes on with a break of its own; otherwise a break goes before
    // it, and the text still lacks a final break.
    void add(const std::string& s) {
        const std::string line = normaliseLineBreaks(s);
        if (pieces().back().empty()) {
            m_text += line + "\r\n";
        } else {
            m_text += "\r\n" + line;
        }
    }
    // order permutes the first count pieces only, so a trailing empty piece stays last and the
    // final break survives.
    void reorder(const std::vector<std::uint32_t>& order) {
        auto p = pieces();
        const auto old = p;
        for (std::size_t i = 0; i < order.size(); ++i) {
            p[i] = old[order[i]];
        }
        join(p);
    }
    const std::string& text() const { return m_text; }

private:
    void join(const std::vector<std::string>& p) {
        m_text.clear();
        for (std::size_t i = 0; i < p.size(); ++i) {
            m_text += (i ? "\r\n" : "") + p[i];
        }
    }
    std::string m_text;
};

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string input = (fuzzFolder() / "in.txt").string();
    const std::string output = (fuzzFolder() / "out.txt").string();

    const std::string file = in.ConsumeRandomLengthString(4096);
    writeFile(input, file);
    LineList list;
    list.Load(input);
    // Load must stop at the first NUL byte and report its offset through shortAt, so the model
    // starts from the bytes before it.
    const std::size_t zero = file.find('\0');
    require(list.shortAt() ==
            (zero == std::string::npos ? std::nullopt : std::optional<std::uint64_t>(zero)));
    PlainList plain(file.substr(0, zero));
    require(list.Text() == plain.text());

    // The shuffles for reorder follow a seed taken from the input, so a finding replays.
    std::mt19937 rng(in.ConsumeIntegral<std::uint32_t>());
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 4)) {
            case 0: {
                // Up to two past the count reaches the empty piece after a final break and indexes
                // beyond every piece.
                const auto i = in.ConsumeIntegralInRange<std::size_t>(0, plain.count() + 2);
                const std::string s = in.ConsumeRandomLengthString(64);
                list.Put(i, s);
                plain.put(i, s);
                break;
            }
            case 1: {
                const std::string s = in.ConsumeRandomLengthString(64);
                list.Add(s);
                plain.add(s);
                break;
            }
            case 2:
                require(list.Text() == plain.text());
                break;
            case 3: {
                std::vector<std::uint32_t> order(list.Count());
                std::iota(order.begin(), order.end(), 0u);
                std::shuffle(order.begin(), order.end(), rng);
                list.reorder(order);
                plain.reorder(order);
                break;
            }
            default: {
                const std::string s = in.ConsumeRandomLengthString(256);
                list.SetText(s);
                plain = PlainList(s);
            }
        }
        require(list.Count() == plain.count());
        // Reads run two past the count, so out-of-range Get must also give an empty string.
        for (std::size_t i = 0; i <= list.Count() + 1; ++i) {
            require(list.Get(i) == plain.get(i));
        }
    }
    require(list.Text() == plain.text());

    list.Save(output);
    LineList again;
    again.Load(output);
    // Changes can put a NUL into the text in memory; the reloaded file must read up to it and
    // report it through shortAt.
    const std::size_t cut = plain.text().find('\0');
    require(again.Text() == plain.text().substr(0, cut));
    require(again.shortAt().has_value() == (cut != std::string::npos));
    return 0;
}

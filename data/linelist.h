#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/file_save.h"

/// Ascending byte offsets at four bytes each: the high half of an offset is kept only where
/// it steps up, which for any file under 4 GiB is never.
class Offsets {
public:
    void clear();
    void reserve(std::size_t n) { m_low.reserve(n); }
    /// At least the last offset pushed.
    void push_back(std::uint64_t offset);
    std::uint64_t operator[](std::size_t i) const;
    std::size_t size() const { return m_low.size(); }

private:
    std::vector<std::uint32_t> m_low;
    std::vector<std::size_t> m_steps;  // from the k-th index on, the high half is k + 1 or more
};

/// The lines of one data file, as a multi-line box holds them: the text is CR LF-separated
/// pieces, and a final empty piece (the text ends with a break) is not counted as a line.
///
/// The text is kept as one buffer with the start of each piece; a changed or added piece is
/// kept aside until Text is next asked for, so that Get, Put, Add and Count cost the same at
/// any size.
class LineList {
public:
    LineList() { SetText({}); }
    explicit LineList(std::string_view initialText) { SetText(initialText); }
    LineList(const LineList&) = default;
    /// The source is left an empty list.
    LineList(LineList&& other);
    /// An assigned list is changed: its revision moves on past both lists' revisions.
    LineList& operator=(const LineList& other);
    LineList& operator=(LineList&& other);
    ~LineList() = default;

    /// The file's bytes up to its first zero byte, if it holds one (see shortAt).
    void Load(const std::string& fileName);
    /// Replaces the file whole: a temporary file beside it is renamed over it. A symbolic link
    /// is saved through to its target. Refused over a file that the last Load read short.
    void Save(const std::string& fileName) const;

    std::size_t Count() const;
    /// Line i, at most its first 4096 bytes; empty past the end.
    std::string Get(std::size_t i) const;
    /// What Get gives, without the copy: valid until the list next changes.
    std::string_view view(std::size_t i) const;
    /// Reaches the counted lines and the empty last line; never adds one.
    void Put(std::size_t i, std::string_view s);
    void Add(std::string_view s);

    const std::string& Text() const;
    /// Any of CR LF, CR and LF ends a line; all are held as CR LF.
    void SetText(std::string_view text);
    /// As SetText, taking over the buffer: a text with CR LF breaks only is not copied.
    void takeText(std::string&& text);

    /// Puts the counted lines in the given order: line i becomes what line order[i] was.
    /// order is a permutation of 0 .. Count() - 1. An empty line put last then reads as the
    /// text's final line break, as it would after the same Puts, so Count may drop.
    void reorder(std::span<const std::uint32_t> order);

    /// Changes with every change of the content, so readers can cache what they derive.
    std::uint64_t revision() const { return m_revision; }

    /// Where the last Load stopped at a zero byte; nullopt when it read the whole file.
    std::optional<std::uint64_t> shortAt() const { return m_shortAt; }
    /// The file the last Load read short, with its full path as our text; empty when none.
    const std::string& shortFile() const { return m_shortFile; }

private:
    /// The starts of the buffer's pieces, found at the first read that needs them: a list
    /// read only as a whole, such as the dictionary, never pays for them.
    const Offsets& starts() const;
    std::size_t basePieces() const { return starts().size() - 1; }
    std::size_t pieces() const { return basePieces() + m_added; }
    std::string_view piece(std::size_t i) const;
    void flatten() const;
    /// Makes the text anew from piece pick(i) at each position i, starts included.
    template <class Pick>
    void joinPieces(Pick pick, std::size_t reserve) const;
    void adoptNormalised(std::string&& text);
    void adoptBase(std::string&& text, Offsets* starts) const;
    void changed() { ++m_revision; }

    // The text as of the last flatten with its pieces' starts (plus one past the end, as if a
    // break followed), never changed once built, so that copies of the list share it; and
    // the pieces changed or added since, by index.
    struct Base {
        std::string text;
        mutable Offsets starts;
        mutable bool indexed = false;
    };
    mutable std::shared_ptr<const Base> m_base;
    mutable std::unordered_map<std::size_t, std::string> m_aside;
    mutable std::size_t m_added = 0;  // pieces after the buffer's, all aside
    std::uint64_t m_revision = 0;

    std::optional<std::uint64_t> m_shortAt;
    std::string m_shortFile;
    std::string m_shortTarget;  // the file a save would write, as the system names it
};

/// CR LF, lone CR and lone LF all become CR LF.
std::string normaliseLineBreaks(std::string_view text);

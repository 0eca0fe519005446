#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/// A failed load or save; the message is the one the operator is shown.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The lines of one data file, as a multi-line box holds them: the text is kept whole with
/// CR LF breaks, and a final empty line (the text ends with a break) is not counted.
class LineList {
public:
    LineList() { reindex(); }
    explicit LineList(std::string_view initialText);
    LineList(const LineList&) = default;
    /// The source is left an empty list.
    LineList(LineList&& other);
    /// An assigned list is changed: its revision moves on past both lists' revisions.
    LineList& operator=(const LineList& other);
    LineList& operator=(LineList&& other);
    ~LineList() = default;

    void Load(const std::string& fileName);
    /// Replaces the file whole: a temporary file in the same folder is renamed over it.
    void Save(const std::string& fileName) const;

    std::size_t Count() const;
    /// Line i, at most its first 4096 bytes; empty past the end.
    std::string Get(std::size_t i) const;
    /// Reaches the counted lines and the empty last line; never adds one.
    void Put(std::size_t i, std::string_view s);
    void Add(std::string_view s);

    const std::string& Text() const { return m_text; }
    /// Any of CR LF, CR and LF ends a line; all are held as CR LF.
    void SetText(std::string_view text);

    /// Changes with every change of the content, so readers can cache what they derive.
    std::uint64_t Revision() const { return m_revision; }

private:
    std::size_t pieces() const { return m_starts.size(); }
    std::size_t pieceEnd(std::size_t i) const;
    void reindex();
    void adopt(std::string text, std::vector<std::size_t> starts, std::uint64_t revision);

    std::string m_text;
    std::vector<std::size_t> m_starts;  // start of each CR LF-separated piece of m_text
    std::uint64_t m_revision = 0;
};

/// CR LF, lone CR and lone LF all become CR LF.
std::string normaliseLineBreaks(std::string_view text);

/// The system's description of an error code, without trailing spaces and full stops.
std::string systemErrorText(int errorCode);

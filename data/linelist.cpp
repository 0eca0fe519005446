#include "data/linelist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "data/system_error.h"

namespace {

constexpr std::size_t kMaxLineBytes = 4096;
constexpr std::string_view kBreak = "\r\n";
constexpr std::size_t kSaveChunk = 64 * 1024;
constexpr std::size_t kAsideBeforeFlatten = 64;

bool hasBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The same file whichever name reaches it: links followed, the path made absolute and plain.
std::string sameFileKey(const std::string& fileName) {
    std::error_code ec;
    const auto path = std::filesystem::weakly_canonical(file_save::target(fileName), ec);
    return ec ? file_save::target(fileName) : path.string();
}

}  // namespace

// ---- offsets

void Offsets::clear() {
    m_low.clear();
    m_steps.clear();
}

void Offsets::push_back(std::uint64_t offset) {
    const std::uint64_t high = offset >> 32;
    while (m_steps.size() < high) {
        m_steps.push_back(m_low.size());
    }
    m_low.push_back(static_cast<std::uint32_t>(offset));
}

std::uint64_t Offsets::operator[](std::size_t i) const {
    if (m_steps.empty()) {
        return m_low[i];
    }
    const auto high = static_cast<std::uint64_t>(
        std::upper_bound(m_steps.begin(), m_steps.end(), i) - m_steps.begin());
    return (high << 32) | m_low[i];
}

// ---- line breaks

std::string normaliseLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            out += kBreak;
        } else if (c == '\n') {
            out += kBreak;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// Whether every CR is followed by LF and every LF follows a CR: the text needs no copy.
// One pass over the pairs of neighbouring bytes, without a branch a byte (a search for the
// next break costs a call a byte and was most of loading a large file).
bool isNormalised(std::string_view text) {
    if (text.empty()) {
        return true;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    unsigned bad = static_cast<unsigned>(bytes[0] == '\n') | (bytes[n - 1] == '\r');
    for (std::size_t i = 0; i + 1 < n; ++i) {
        bad |= static_cast<unsigned>((bytes[i] == '\r') != (bytes[i + 1] == '\n'));
    }
    return bad == 0;
}

}  // namespace

// ---- the list

LineList::LineList(LineList&& other)
    : m_base(std::move(other.m_base)),
      m_aside(std::move(other.m_aside)),
      m_added(other.m_added),
      m_revision(other.m_revision),
      m_shortAt(other.m_shortAt),
      m_shortFile(std::move(other.m_shortFile)),
      m_shortTarget(std::move(other.m_shortTarget)) {
    other.m_shortAt.reset();
    other.SetText({});
}

LineList& LineList::operator=(const LineList& other) {
    if (this != &other) {
        const std::uint64_t revision = std::max(m_revision, other.m_revision);
        LineList copy(other);
        *this = std::move(copy);
        // Past both, so that no reader can see a revision it has cached before.
        m_revision = revision + 1;
    }
    return *this;
}

LineList& LineList::operator=(LineList&& other) {
    if (this != &other) {
        const std::uint64_t revision = std::max(m_revision, other.m_revision);
        m_base = std::move(other.m_base);
        m_aside = std::move(other.m_aside);
        m_added = other.m_added;
        m_shortAt = other.m_shortAt;
        m_shortFile = std::move(other.m_shortFile);
        m_shortTarget = std::move(other.m_shortTarget);
        m_revision = revision + 1;
        other.m_shortAt.reset();
        other.SetText({});
    }
    return *this;
}

std::string_view LineList::piece(std::size_t i) const {
    if (!m_aside.empty()) {
        if (const auto it = m_aside.find(i); it != m_aside.end()) {
            return it->second;
        }
    }
    const Offsets& at = starts();
    const std::uint64_t start = at[i];
    return std::string_view(m_base->text).substr(start, at[i + 1] - kBreak.size() - start);
}

std::size_t LineList::Count() const {
    const std::size_t n = pieces();
    return piece(n - 1).empty() ? n - 1 : n;
}

std::string LineList::Get(std::size_t i) const {
    return std::string(view(i));
}

std::string_view LineList::view(std::size_t i) const {
    if (i >= Count()) {
        return {};
    }
    return piece(i).substr(0, kMaxLineBytes);
}

void LineList::Put(std::size_t i, std::string_view s) {
    if (i >= pieces()) {
        return;
    }
    if (hasBreak(s)) {
        // The line becomes several: rare enough to rebuild the text for.
        flatten();
        const std::uint64_t start = starts()[i];
        std::string text = m_base->text;
        text.replace(start, starts()[i + 1] - kBreak.size() - start, normaliseLineBreaks(s));
        adoptNormalised(std::move(text));
    } else {
        m_aside.insert_or_assign(i, std::string(s));
    }
    changed();
}

void LineList::Add(std::string_view s) {
    if (hasBreak(s)) {
        std::string text = Text();
        const std::string line = normaliseLineBreaks(s);
        if (piece(pieces() - 1).empty()) {
            text += line;
            text += kBreak;
        } else {
            text += kBreak;
            text += line;
        }
        adoptNormalised(std::move(text));
    } else if (const std::size_t n = pieces(); piece(n - 1).empty()) {
        // The empty last piece takes the line, and a new empty one keeps the final break.
        m_aside.insert_or_assign(n - 1, std::string(s));
        m_aside.emplace(n, std::string());
        ++m_added;
    } else {
        m_aside.emplace(n, std::string(s));
        ++m_added;
    }
    changed();
}

const std::string& LineList::Text() const {
    flatten();
    return m_base->text;
}

void LineList::flatten() const {
    if (m_aside.empty() && m_added == 0) {
        return;
    }
    const std::size_t n = pieces();
    std::size_t size = 0;
    for (std::size_t i = 0; i < n; ++i) {
        size += piece(i).size() + kBreak.size();
    }
    joinPieces([this](std::size_t i) { return piece(i); }, size - kBreak.size());
}

template <class Pick>
void LineList::joinPieces(Pick pick, std::size_t reserve) const {
    const std::size_t n = pieces();
    std::string text;
    text.reserve(reserve);
    Offsets at;
    at.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            text += kBreak;
        }
        at.push_back(text.size());
        text += pick(i);
    }
    at.push_back(text.size() + kBreak.size());
    adoptBase(std::move(text), &at);
    m_aside.clear();
    m_added = 0;
}

void LineList::adoptBase(std::string&& text, Offsets* starts) const {
    auto base = std::make_shared<Base>();
    base->text = std::move(text);
    if (starts != nullptr) {
        base->starts = std::move(*starts);
        base->indexed = true;
    }
    m_base = std::move(base);
}

const Offsets& LineList::starts() const {
    const Base& base = *m_base;
    if (!base.indexed) {
        // Counted first, so that the starts take their room once, without doubling.
        const std::string& text = base.text;
        base.starts.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                            2);
        base.starts.push_back(0);
        for (std::size_t at = text.find(kBreak); at != std::string::npos;
             at = text.find(kBreak, at + kBreak.size())) {
            base.starts.push_back(at + kBreak.size());
        }
        base.starts.push_back(text.size() + kBreak.size());
        base.indexed = true;
    }
    return base.starts;
}

void LineList::SetText(std::string_view text) {
    adoptNormalised(isNormalised(text) ? std::string(text) : normaliseLineBreaks(text));
    changed();
}

void LineList::takeText(std::string&& text) {
    adoptNormalised(isNormalised(text) ? std::move(text) : normaliseLineBreaks(text));
    changed();
}

void LineList::adoptNormalised(std::string&& text) {
    adoptBase(std::move(text), nullptr);
    m_aside.clear();
    m_added = 0;
}

void LineList::reorder(std::span<const std::uint32_t> order) {
    const std::size_t count = Count();
    const std::size_t size = Text().size();
    joinPieces([&](std::size_t i) { return piece(i < count && i < order.size() ? order[i] : i); },
               size);
    changed();
}

// ---- files

void LineList::Load(const std::string& fileName) {
    // Plain descriptors: a stream would report a folder or a failed read as an empty file
    // or as its own exception, and errno would not be kept for the message.
    const auto openFailure = [&](int err) {
        return FileError("Cannot open file \"" + file_save::fullPath(fileName) + "\". " +
                         systemErrorText(err));
    };
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw openFailure(errno);
    }
    // Read straight into the text, sized to the file and a byte more, so that the read which
    // meets the end needs no room of its own: no second copy of a large file. A file that grows
    // meanwhile, or one of no known size, is read on in steps.
    constexpr std::size_t kStep = 65536;
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    }
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            bytes.resize(got + kStep);
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw openFailure(err);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    m_shortAt.reset();
    m_shortFile.clear();
    m_shortTarget.clear();
    if (const auto zero = bytes.find('\0'); zero != std::string::npos) {
        bytes.resize(zero);
        m_shortAt = zero;
        m_shortFile = file_save::fullPath(fileName);
        m_shortTarget = sameFileKey(fileName);
    }
    takeText(std::move(bytes));
}

void LineList::Save(const std::string& fileName) const {
    if (m_shortAt && sameFileKey(fileName) == m_shortTarget) {
        throw FileError("Not saving file \"" + file_save::fullPath(fileName) +
                        "\": it was read only up to the zero byte at offset " +
                        std::to_string(*m_shortAt) +
                        ", and saving would lose the rest. Mend the file and restart the bot");
    }
    // Changed lines wait aside for a while, so that a save of a big list with one changed
    // line writes it from where it is instead of building the text anew first.
    if (m_aside.size() > kAsideBeforeFlatten + pieces() / 8) {
        flatten();
    }
    if (m_aside.empty() && m_added == 0) {
        file_save::replaceWhole(fileName, m_base->text);
        return;
    }
    file_save::replaceWhole(fileName, [this](const file_save::Writer& write) {
        std::string chunk;
        chunk.reserve(kSaveChunk);
        const std::size_t n = pieces();
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) {
                chunk += kBreak;
            }
            const std::string_view line = piece(i);
            if (line.size() >= kSaveChunk) {
                if (!write(chunk) || !write(line)) {
                    return false;
                }
                chunk.clear();
                continue;
            }
            chunk += line;
            if (chunk.size() >= kSaveChunk) {
                if (!write(chunk)) {
                    return false;
                }
                chunk.clear();
            }
        }
        return write(chunk);
    });
}

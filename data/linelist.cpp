#include "data/linelist.h"

#include "data/encoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

constexpr std::size_t kMaxLineBytes = 4096;
constexpr std::string_view kBreak = "\r\n";

// The system's paths are UTF-8; the message, like all our text, is Windows-1251.
std::string fullPath(const std::string& fileName) {
    std::error_code ec;
    const auto path = std::filesystem::absolute(fileName, ec);
    return encoding::fromUtf8Lossy(ec ? fileName : path.string());
}

std::string openFailure(const std::string& fileName, int err) {
    return "Cannot open file \"" + fullPath(fileName) + "\". " + systemErrorText(err);
}

std::string createFailure(const std::string& fileName, int err) {
    return "Cannot create file \"" + fullPath(fileName) + "\". " + systemErrorText(err);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A temporary file beside the target, created exclusively so that no other file is touched.
int createTemporary(const std::string& target, std::string& tempName) {
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = target + ".tmp" + std::to_string(device() % 1000000);
        const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

void syncFolderOf(const std::string& fileName) {
    const auto folder = std::filesystem::absolute(fileName).parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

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

std::string systemErrorText(int errorCode) {
    std::string message = std::strerror(errorCode);
    while (!message.empty() && (message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

LineList::LineList(std::string_view initialText) : m_text(normaliseLineBreaks(initialText)) {
    reindex();
}

LineList::LineList(LineList&& other)
    : m_text(std::move(other.m_text)),
      m_starts(std::move(other.m_starts)),
      m_revision(other.m_revision) {
    other.SetText({});
}

LineList& LineList::operator=(const LineList& other) {
    if (this != &other) {
        adopt(other.m_text, other.m_starts, other.m_revision);
    }
    return *this;
}

LineList& LineList::operator=(LineList&& other) {
    if (this != &other) {
        adopt(std::move(other.m_text), std::move(other.m_starts), other.m_revision);
        other.SetText({});
    }
    return *this;
}

void LineList::adopt(std::string text, std::vector<std::size_t> starts, std::uint64_t revision) {
    m_text = std::move(text);
    m_starts = std::move(starts);
    // Past both, so that no reader can see a revision it has cached before.
    m_revision = std::max(m_revision, revision) + 1;
}

void LineList::Load(const std::string& fileName) {
    // Plain descriptors: a stream would report a folder or a failed read as an empty file
    // or as its own exception, and errno would not be kept for the message.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw FileError(openFailure(fileName, errno));
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw FileError(openFailure(fileName, err));
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const auto zero = bytes.find('\0');
    if (zero != std::string::npos) {
        bytes.resize(zero);
    }
    SetText(bytes);
}

void LineList::Save(const std::string& fileName) const {
    // The rename would replace a file its owner made read-only; creating it anew would not.
    if (::faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        throw FileError(createFailure(fileName, errno));
    }
    std::string tempName;
    const int fd = createTemporary(fileName, tempName);
    if (fd < 0) {
        throw FileError(createFailure(fileName, errno));
    }
    struct stat old {};
    if (::stat(fileName.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    }
    const bool written = writeAll(fd, m_text) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(tempName.c_str());
        throw FileError("Stream write error");
    }
    if (::rename(tempName.c_str(), fileName.c_str()) != 0) {
        const int err = errno;
        ::unlink(tempName.c_str());
        throw FileError(createFailure(fileName, err));
    }
    syncFolderOf(fileName);
}

std::size_t LineList::Count() const {
    const bool lastEmpty = pieceEnd(pieces() - 1) == m_starts.back();
    return lastEmpty ? pieces() - 1 : pieces();
}

std::size_t LineList::pieceEnd(std::size_t i) const {
    return i + 1 < pieces() ? m_starts[i + 1] - kBreak.size() : m_text.size();
}

std::string LineList::Get(std::size_t i) const {
    if (i >= Count()) {
        return {};
    }
    const std::size_t length = pieceEnd(i) - m_starts[i];
    return m_text.substr(m_starts[i], length < kMaxLineBytes ? length : kMaxLineBytes);
}

void LineList::Put(std::size_t i, std::string_view s) {
    if (i >= pieces()) {
        return;
    }
    m_text.replace(m_starts[i], pieceEnd(i) - m_starts[i], normaliseLineBreaks(s));
    reindex();
}

void LineList::Add(std::string_view s) {
    const std::string line = normaliseLineBreaks(s);
    if (m_text.empty()) {
        m_text = line;
        m_text += kBreak;
    } else if (Count() < pieces()) {
        m_text += line;
        m_text += kBreak;
    } else {
        m_text += kBreak;
        m_text += line;
    }
    reindex();
}

void LineList::SetText(std::string_view text) {
    m_text = normaliseLineBreaks(text);
    reindex();
}

void LineList::reindex() {
    m_starts.clear();
    m_starts.push_back(0);
    for (std::size_t at = m_text.find(kBreak); at != std::string::npos;
         at = m_text.find(kBreak, at + kBreak.size())) {
        m_starts.push_back(at + kBreak.size());
    }
    ++m_revision;
}

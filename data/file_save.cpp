#include "data/file_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <random>

#include "data/encoding.h"
#include "data/system_error.h"

namespace file_save {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLeftoverMark = ".saving-";
constexpr std::string_view kNameChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomChars = 6;
// As the system itself gives up on a chain of links.
constexpr int kMaxLinks = 40;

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

fs::path folderOf(const std::string& file) {
    const fs::path parent = fs::path(file).parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// "dir/.name.saving-XXXXXX", created exclusively, so that no other file is touched.
int createTemporary(const std::string& target, std::string& tempName) {
    const fs::path path(target);
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, kNameChars.size() - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + path.filename().string() + std::string(kLeftoverMark);
        for (std::size_t i = 0; i < kRandomChars; ++i) {
            name += kNameChars[pick(device)];
        }
        tempName = (path.parent_path() / name).string();
        const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// The owner first: a change of owner may clear the set-id bits that the mode then restores.
// Each step is what the process may do; the rest stays as a new file has it.
void keepOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not the owner, then: the group alone, where the process is in it.
        [[maybe_unused]] const int groupKept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    ::fchmod(fd, old.st_mode & 07777);
}

void syncFolder(const std::string& file) {
    const int fd = ::open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::string fullPath(const std::string& fileName) {
    // The system's paths are UTF-8; the message, like all our text, is Windows-1251.
    std::error_code ec;
    const auto path = fs::absolute(fileName, ec);
    return encoding::fromUtf8Lossy(ec ? fileName : path.lexically_normal().string());
}

std::string target(const std::string& fileName) {
    std::string file = fileName;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return file;
        }
        std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(file.c_str(), link.data(), link.size());
        if (n <= 0) {
            return file;
        }
        link.resize(static_cast<std::size_t>(n));
        const fs::path next(link);
        file = next.is_absolute() ? link : (fs::path(file).parent_path() / next).string();
    }
    // A loop of links: the save fails on the name itself, as the system reports it.
    return fileName;
}

void replaceWhole(const std::string& fileName, std::string_view bytes) {
    replaceWhole(fileName, [bytes](const Writer& write) { return write(bytes); });
}

void replaceWhole(const std::string& fileName, const std::function<bool(const Writer&)>& produce) {
    const std::string file = target(fileName);
    // The rename would replace a file its owner made read-only; creating it anew would not.
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        throw FileError(createFailure(fileName, errno));
    }
    std::string tempName;
    const int fd = createTemporary(file, tempName);
    if (fd < 0) {
        throw FileError(createFailure(fileName, errno));
    }
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0) {
        keepOwnerAndMode(fd, old);
    }
    const bool written =
        produce([fd](std::string_view bytes) { return writeAll(fd, bytes); }) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(tempName.c_str());
        throw FileError("Stream write error");
    }
    if (::rename(tempName.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(tempName.c_str());
        throw FileError(createFailure(fileName, err));
    }
    syncFolder(file);
}

bool isLeftoverName(std::string_view name, std::string_view base) {
    const std::size_t prefix = 1 + base.size() + kLeftoverMark.size();
    if (name.size() != prefix + kRandomChars || name.front() != '.' ||
        name.substr(1, base.size()) != base ||
        name.substr(1 + base.size(), kLeftoverMark.size()) != kLeftoverMark) {
        return false;
    }
    return name.substr(prefix).find_first_not_of(kNameChars) == std::string_view::npos;
}

void removeLeftovers(const std::string& fileName) {
    const std::string file = target(fileName);
    const std::string base = fs::path(file).filename().string();
    const fs::path folder = folderOf(file);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!isLeftoverName(entry->d_name, base)) {
            continue;
        }
        const fs::path leftover = folder / entry->d_name;
        struct stat info {};
        // Only a plain file: never a link that would lead the removal elsewhere.
        if (::lstat(leftover.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            ::unlink(leftover.c_str());
        }
    }
    ::closedir(dir);
}

}  // namespace file_save

#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

/// A failed load or save; the message is the one the operator is shown.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace file_save {

/// The file's full path as our text: the working folder joined with the name, in Windows-1251.
std::string fullPath(const std::string& fileName);

/// The file a save of fileName writes: the name itself, or for a symbolic link its final
/// target (a chain of links followed to its end, which need not exist yet).
std::string target(const std::string& fileName);

/// Replaces the file whole with bytes: a temporary file beside the target is written,
/// synced and renamed over it, so a reader sees the old file or the new one and a crash
/// leaves the old one. The file's mode, owner and group are kept where the process may set
/// them. Fails with the operator's message.
void replaceWhole(const std::string& fileName, std::string_view bytes);

/// Takes the next bytes of the new file; false when the disk did not take them whole.
using Writer = std::function<bool(std::string_view)>;
/// As replaceWhole, the bytes handed to the writer piece by piece by produce, which returns
/// false when a write failed.
void replaceWhole(const std::string& fileName, const std::function<bool(const Writer&)>& produce);

/// Whether name is one that replaceWhole gives its temporary files for a target named base.
bool isLeftoverName(std::string_view name, std::string_view base);

/// Removes the temporary files that saves of fileName cut short left beside its target.
/// Nothing else is touched; a file that cannot be removed is left.
void removeLeftovers(const std::string& fileName);

}  // namespace file_save

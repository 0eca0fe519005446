/*
 * Finds the shipped data folder and the README relative to the running program's own file, falling
 * back to a text naming their place in the source.
 */
#include "ui/installed_paths.h"

#include <filesystem>
#include <system_error>

namespace installed_paths {

namespace {

namespace fs = std::filesystem;

std::string besideProgram(const char* relative, const char* inSource) {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return inSource;
    }
    const fs::path path = fs::weakly_canonical(program.parent_path() / relative, error);
    // A path that does not exist counts as a failure, so a build tree gets the source text.
    if (error || !fs::exists(path, error)) {
        return inSource;
    }
    return path.string();
}

}  // namespace

std::string shippedData() {
    return besideProgram(BUKVOMES_BIN_TO_SHIPPED_DATA, "defaults/ in the source");
}

std::string readme() {
    return besideProgram(BUKVOMES_BIN_TO_DOCS "/README.md", "README.md in the source");
}

}  // namespace installed_paths

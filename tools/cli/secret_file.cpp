/*
 * Reads a password from the first line of a file, refusing a file that cannot be opened or read
 * and an empty first line, and notes whether the file's permissions let its group or others read
 * it.
 */
#include "tools/cli/secret_file.h"

#include <sys/stat.h>

#include <fstream>

namespace cli {

Secret readSecret(const std::string& path, const std::string& flag) {
    Secret s;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        s.error = "cannot read the password file " + path + " (" + flag + ")";
        return s;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.empty()) {
        s.error = "the password file " + path + " (" + flag + ") starts with an empty line";
        return s;
    }
    struct stat st {};
    // A failed stat leaves othersMayRead false rather than failing the read; the line is still
    // returned.
    s.othersMayRead = stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
    s.value = std::move(line);
    return s;
}

}  // namespace cli

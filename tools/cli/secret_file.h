#pragma once

#include <optional>
#include <string>

// A password kept in a file of its own, never on the command line.
namespace cli {

struct Secret {
    std::optional<std::string> value;  // the file's first line, without its line end
    std::string error;                 // why there is none
    bool othersMayRead = false;        // the file's group or others may read it
};

/// flag names the option in the error ("--password-file").
Secret readSecret(const std::string& path, const std::string& flag);

}  // namespace cli

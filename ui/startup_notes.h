#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What start-up tells the operator beyond the error report: that the bot listens, the way
// out of a port it may not bind, and every data file it lacks.
namespace startup_notes {

/// "Listening on UDP port N, data in FOLDER" (UTF-8), the one line of a good start-up.
std::string listening(std::uint16_t port, const std::string& folderUtf8);

/// The report (Windows-1251) for a port that cannot be bound, with a hint where one helps.
std::string listenFailure(std::uint16_t port, int error);

/// "Data files missing in FOLDER: A, B (the shipped ones are in SHIPPED)" (UTF-8): all at
/// once, where the report names only the first the start-up stopped at.
std::string missingFiles(const std::string& folderUtf8, const std::vector<std::string>& files,
                         const std::string& shippedUtf8);

/// The port a socket is bound to; fallback when the system cannot tell.
std::uint16_t boundPort(int socket, std::uint16_t fallback);

}  // namespace startup_notes

#pragma once

#include <cstdint>
#include <string>

// What start-up tells the operator beyond the error report: that the bot listens, and the way
// out of a port it may not bind.
namespace startup_notes {

/// "Listening on UDP port N, data in FOLDER" (UTF-8), the one line of a good start-up.
std::string listening(std::uint16_t port, const std::string& folderUtf8);

/// The report (Windows-1251) for a port that cannot be bound, with a hint where one helps.
std::string listenFailure(std::uint16_t port, int error);

/// The port a socket is bound to; fallback when the system cannot tell.
std::uint16_t boundPort(int socket, std::uint16_t fallback);

}  // namespace startup_notes

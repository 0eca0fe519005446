/*
 * Builds the start-up's log and report lines (listening, a port it cannot open, the missing data
 * files) and reads back the port a socket was actually bound to.
 */
#include "ui/startup_notes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "data/encoding.h"
#include "data/system_error.h"

namespace startup_notes {

std::string listening(std::uint16_t port, const std::string& folderUtf8) {
    return "Listening on UDP port " + std::to_string(port) + ", data in " + folderUtf8;
}

std::string listenFailure(std::uint16_t port, int error) {
    std::string text =
        "Cannot listen on UDP port " + std::to_string(port) + ": " + systemErrorText(error);
    if (error == EACCES) {
        // The shipped port is below 1024, which a desktop user may not bind.
        text += encoding::fromUtf8Lossy(
            ". Ports below 1024 need root or the CAP_NET_BIND_SERVICE capability: set «Порт» to "
            "1024 or more, press «Сохранить» and start the bot again");
    }
    return text;
}

std::string missingFiles(const std::string& folderUtf8, const std::vector<std::string>& files,
                         const std::string& shippedUtf8) {
    std::string text = "Data files missing in " + folderUtf8 + ": ";
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Files a and b give "a, b"; an empty list leaves nothing after the colon.
        text += (i == 0 ? "" : ", ") + files[i];
    }
    return text + " (the shipped ones are in " + shippedUtf8 + ")";
}

// Asking the socket shows the port it really got, such as the one the system picks for 0; a failed
// call or a non-IPv4 address returns fallback.
std::uint16_t boundPort(int socket, std::uint16_t fallback) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET) {
        return fallback;
    }
    // sin_port is in network byte order.
    return ntohs(address.sin_port);
}

}  // namespace startup_notes

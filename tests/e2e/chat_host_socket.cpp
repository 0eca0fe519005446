#include "chat_host_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <stdexcept>

namespace {

// Port and address are both put in network byte order, so port 5000 (0x1388) is stored as the
// bytes 0x13 0x88.
sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

ChatHostSocket::ChatHostSocket(std::uint16_t localPort) : m_fd(::socket(AF_INET, SOCK_DGRAM, 0)) {
    const sockaddr_in a = loopback(localPort);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        throw std::runtime_error("cannot bind a loopback UDP socket");
    }
}

ChatHostSocket::~ChatHostSocket() {
    ::close(m_fd);
}

void ChatHostSocket::sendTo(std::uint16_t port, const std::string& datagram) {
    const sockaddr_in a = loopback(port);
    ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&a),
             sizeof a);
}

std::optional<std::string> ChatHostSocket::receive(std::chrono::milliseconds wait) {
    pollfd p{m_fd, POLLIN, 0};
    // poll returns 0 on timeout and -1 on error, and both mean no datagram; the wait is cut to an
    // int of milliseconds.
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
        return std::nullopt;
    }
    // 65536 bytes is more than any IPv4 UDP payload, so a datagram is never truncated.
    char buffer[65536];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n < 0) {
        return std::nullopt;  // e.g. the port-unreachable answer to a send before the bot listened
    }
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::uint16_t freeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof a;
    ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

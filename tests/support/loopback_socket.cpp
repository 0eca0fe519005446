#include "tests/support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <stdexcept>

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // htonl and htons put address and port in network byte order, which sockaddr_in expects; port
    // 1000 (0x03E8) passed raw would mean 59395 (0xE803) on a little-endian host.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

LoopbackSocket::LoopbackSocket(std::uint16_t localPort)
    : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP)) {
    const sockaddr_in local = loopback(localPort);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here;
        // close also copes with the -1 that a failed socket() leaves.
        close();
        throw std::runtime_error("cannot bind a loopback UDP socket to port " +
                                 std::to_string(localPort));
    }
    // With localPort 0 the kernel picks the port, so it is read back from the socket rather than
    // copied from the argument.
    m_port = boundPort(m_fd);
}

LoopbackSocket::~LoopbackSocket() {
    close();
}

void LoopbackSocket::close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        // Setting -1 makes a second close, such as the destructor's after an explicit close, do
        // nothing.
        m_fd = -1;
    }
}

bool LoopbackSocket::sendTo(std::uint16_t port, std::string_view bytes) const {
    const sockaddr_in to = loopback(port);
    return ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                    sizeof to) == static_cast<ssize_t>(bytes.size());
}

std::optional<Datagram> LoopbackSocket::tryReceive() const {
    // 65536 bytes is more than the largest UDP payload, so no datagram is cut short.
    std::string buffer(65536, '\0');
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(m_fd, buffer.data(), buffer.size(), 0,
                                 reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) {
        return std::nullopt;  // none there, or the port-unreachable answer to an earlier send
    }
    buffer.resize(static_cast<std::size_t>(n));
    return Datagram{std::move(buffer), ntohs(from.sin_port)};
}

std::optional<Datagram> LoopbackSocket::receive(std::chrono::milliseconds wait) const {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (auto got = tryReceive()) {
            return got;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{m_fd, POLLIN, 0};
        // A poll timeout or failure ends the wait; on readiness the loop goes back to tryReceive,
        // which may still find only an error, and then polls again with the time left.
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
    }
}

std::uint16_t boundPort(int socket) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}

std::uint16_t freeUdpPort() {
    // The kernel may give a just-closed port out again at once; a test that takes several
    // ports for processes it starts later (a bot and a bridge) needs them to differ.
    static std::set<std::uint16_t> given;
    for (;;) {
        // The temporary socket binds port 0, yields its port and closes at the end of the
        // statement, so the port is free again but kept in given.
        const std::uint16_t port = LoopbackSocket().port();
        if (given.insert(port).second) {
            return port;
        }
    }
}

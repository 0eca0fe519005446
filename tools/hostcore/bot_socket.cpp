/*
 * Opens a non-blocking IPv4 UDP socket that is bound to a chosen local port and connected to the
 * bot, and maps each send and receive onto a Result. resolveHost first turns the bot's host into
 * one IPv4 address. If any setup step fails, the descriptor is closed and a BotSocketError is
 * thrown naming that step and its errno. BotSocket owns the descriptor and closes it in its
 * destructor.
 */
#include "tools/hostcore/bot_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hostcore {

namespace {

// Bigger than any datagram UDP carries.
constexpr std::size_t kLargestDatagram = 65536;

// Reads the errno of the failed call. A refused port becomes Refused, an empty non-blocking queue
// becomes Nothing, and anything else becomes Failed.
BotSocket::Result failure() {
    return errno == ECONNREFUSED                     ? BotSocket::Result::Refused
           : errno == EAGAIN || errno == EWOULDBLOCK ? BotSocket::Result::Nothing
                                                     : BotSocket::Result::Failed;
}

}  // namespace

Resolved resolveHost(const std::string& host) {
    Resolved out;
    addrinfo hints{};
    hints.ai_family = AF_INET;  // the bot listens on IPv4
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || found == nullptr) {
        out.error = rc != 0 ? gai_strerror(rc) : "no IPv4 address";
        return out;
    }
    // Only the first address found is used. The AF_INET hint makes ai_addr a sockaddr_in.
    out.address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return out;
}

BotSocket::BotSocket(const std::string& host, std::uint16_t port, std::uint16_t localPort) {
    const Resolved resolved = resolveHost(host);
    if (!resolved.address) {
        throw BotSocketError(BotSocketError::Step::Resolve, 0,
                             "cannot find the bot's host '" + host + "': " + resolved.error);
    }
    using Step = BotSocketError::Step;
    // errno is captured before close, which may change it. fail always throws, so no step runs
    // after a failed one.
    auto fail = [&](Step step, const char* what) {
        const int error = errno;
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        throw BotSocketError(step, error, std::string(what) + ": " + std::strerror(error));
    };
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        fail(Step::Create, "making it");
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(localPort);
    // The zero-initialised address binds every local interface, and localPort 0 lets the kernel
    // pick the port.
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) < 0) {
        fail(Step::Bind, "binding the local port");
    }
    sockaddr_in bot{};
    bot.sin_family = AF_INET;
    bot.sin_port = htons(port);
    bot.sin_addr.s_addr = *resolved.address;
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&bot), sizeof bot) < 0) {
        fail(Step::Connect, "connecting");
    }
}

BotSocket::~BotSocket() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::uint16_t BotSocket::localPort() const {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    // Returns 0 when the name cannot be read; otherwise this gives the port the kernel chose when
    // localPort was 0.
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) < 0) {
        return 0;
    }
    return ntohs(a.sin_port);
}

BotSocket::Result BotSocket::send(std::string_view datagram) {
    return ::send(m_fd, datagram.data(), datagram.size(), 0) < 0 ? failure() : Result::Done;
}

BotSocket::Result BotSocket::receive(std::string& into) {
    // The buffer is sized to the largest datagram so none is cut, then shrunk to what recv
    // returned. A zero-byte datagram gives Done with an empty string.
    into.resize(kLargestDatagram);
    const ssize_t n = ::recv(m_fd, into.data(), into.size(), 0);
    if (n < 0) {
        into.clear();
        return failure();
    }
    into.resize(static_cast<std::size_t>(n));
    return Result::Done;
}

}  // namespace hostcore

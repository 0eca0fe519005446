/*
 * Helpers for socket tests that run on the Qt event loop: waitUntil and drainEvents run queued
 * events, PeerSocket is a loopback UDP socket standing for the chat host, and RecordingReport
 * keeps every reported message. receive polls tryReceive through waitUntil, so the loop keeps
 * running while a datagram is awaited.
 */
#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/error_report.h"

namespace udptest {

using namespace std::chrono_literals;

/// Runs the event loop until done() holds or the deadline passes.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    QTimer wake;  // so that waiting for events cannot outlast the deadline
    // WaitForMoreEvents blocks until some event comes; the 5 ms timer is such an event, so done()
    // and the deadline are checked again at least that often.
    wake.start(5);
    // done() is checked before the deadline, so a condition that already holds returns true even
    // with a zero limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

/// Lets the queued events of the moment run: a message posted now is handled after them.
inline void drainEvents() {
    // Twenty passes without waiting, so events that earlier handlers queued also get their turn.
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
    }
}

struct Datagram {
    std::string bytes;
    // The sender's port, in host order.
    std::uint16_t port = 0;
};

inline std::uint16_t boundPort(int handle) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // 0 when the bound address cannot be read.
        return 0;
    }
    return ntohs(address.sin_port);
}

/// The chat host's side: a plain socket on 127.0.0.1 with a port of the system's choosing.
class PeerSocket {
public:
    PeerSocket() {
        // Non-blocking, so tryReceive returns at once when nothing waits; port 0 lets the system
        // choose, and boundPort reads the choice back.
        m_handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, IPPROTO_UDP);
        sockaddr_in local = loopback(0);
        ::bind(m_handle, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        m_port = boundPort(m_handle);
    }
    ~PeerSocket() { ::close(m_handle); }
    // Copies are removed so the handle is closed only once.
    PeerSocket(const PeerSocket&) = delete;
    PeerSocket& operator=(const PeerSocket&) = delete;

    std::uint16_t port() const { return m_port; }
    int handle() const { return m_handle; }

    bool sendTo(std::uint16_t port, const std::string& bytes) const {
        const sockaddr_in to = loopback(port);
        // True only when the whole datagram was taken by the system.
        return ::sendto(m_handle, bytes.data(), bytes.size(), 0,
                        reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<ssize_t>(bytes.size());
    }

    /// The next datagram, when one comes before the deadline.
    std::optional<Datagram> receive(std::chrono::milliseconds limit = 5s) const {
        std::optional<Datagram> got;
        // The assignment inside the predicate keeps the datagram that ended the wait; on timeout
        // got stays empty.
        waitUntil([&] { return (got = tryReceive()).has_value(); }, limit);
        return got;
    }

    std::optional<Datagram> tryReceive() const {
        // 65536 bytes hold any UDP datagram, so none is cut short.
        std::string buffer(65536, '\0');
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(m_handle, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        // Also covers nothing waiting, which a non-blocking socket reports as an error.
        if (n < 0) {
            return std::nullopt;
        }
        buffer.resize(static_cast<std::size_t>(n));
        return Datagram{buffer, ntohs(from.sin_port)};
    }

private:
    static sockaddr_in loopback(std::uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in network order, as sockaddr_in requires.
        address.sin_port = htons(port);
        return address;
    }

    int m_handle = -1;
    std::uint16_t m_port = 0;
};

class RecordingReport : public platform::ErrorReport {
public:
    // Keeps each message in the order reported.
    void report(const std::string& message) override { messages.push_back(message); }
    std::vector<std::string> messages;
};

}  // namespace udptest

#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// One datagram and the port it came from (always on 127.0.0.1).
struct Datagram {
    std::string bytes;
    std::uint16_t port = 0;
};

/// A UDP socket on 127.0.0.1 that plays the other side for a test: the chat host for the bot
/// or its endpoint, the bot for chathost. It never blocks the caller for longer than asked.
class LoopbackSocket {
public:
    /// Bound to the given local port; 0 takes a free one. Throws when it cannot bind.
    explicit LoopbackSocket(std::uint16_t localPort = 0);
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int handle() const { return m_fd; }
    /// The port it is bound to.
    std::uint16_t port() const { return m_port; }
    /// Closes the socket early, so that nothing listens on its port any more.
    void close();

    /// True when the whole datagram went.
    bool sendTo(std::uint16_t port, std::string_view bytes) const;
    /// A datagram that has arrived, without waiting; nullopt when none.
    std::optional<Datagram> tryReceive() const;
    /// The next datagram, waiting in poll(2) up to the given time: for a peer in another
    /// process. A peer in this one needs the event loop run meanwhile (receiveWhileLooping).
    std::optional<Datagram> receive(std::chrono::milliseconds wait) const;

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

/// 127.0.0.1 at the given port.
sockaddr_in loopback(std::uint16_t port);

/// The local port a socket is bound to; 0 when it has none.
std::uint16_t boundPort(int socket);

/// A UDP port on 127.0.0.1 that was free a moment ago, never one this process was given before.
std::uint16_t freeUdpPort();

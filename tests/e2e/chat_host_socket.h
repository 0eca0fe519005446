#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

/// The chat host's side of the bot interface for a test: a UDP socket on 127.0.0.1 that
/// sends to the bot's port and reads what comes back.
class ChatHostSocket {
public:
    /// Bound to the given local port; 0 takes any free one.
    explicit ChatHostSocket(std::uint16_t localPort = 0);
    ~ChatHostSocket();
    ChatHostSocket(const ChatHostSocket&) = delete;
    ChatHostSocket& operator=(const ChatHostSocket&) = delete;

    void sendTo(std::uint16_t port, const std::string& datagram);
    /// The next datagram, or nullopt when none arrives within the wait.
    std::optional<std::string> receive(std::chrono::milliseconds wait);

private:
    int m_fd = -1;
};

/// A UDP port on 127.0.0.1 that was free a moment ago.
std::uint16_t freeUdpPort();

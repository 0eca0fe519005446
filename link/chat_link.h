#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The chat host as the game sees it: where packets go, and the sending itself. The UDP
/// endpoint is one; the game's tests record through another.
class ChatLink {
public:
    virtual ~ChatLink() = default;
    virtual std::string RemoteHost() const = 0;
    virtual std::uint16_t RemotePort() const = 0;
    virtual void setRemote(const std::string& host, std::uint16_t port) = 0;
    /// Sends one datagram; the result is the byte count sent, 0 or -1 when nothing went.
    virtual int SendText(std::string_view bytes) = 0;
};

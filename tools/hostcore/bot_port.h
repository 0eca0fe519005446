#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tools/hostcore/bot_socket.h"

namespace hostcore {

/// A bridge's side of the bot's UDP port: the socket, and what the bridge logs of it. A bot
/// that is not there is told once, until a datagram from it shows it back.
class BotPort {
public:
    using Log = std::function<void(const std::string&)>;

    BotPort(std::string host, std::uint16_t port, std::uint16_t localPort, Log log);

    /// Opens the socket; false, with its one line logged, when it cannot be.
    bool open();
    /// The socket, to watch for datagrams; only after open().
    int handle() const { return m_socket->handle(); }
    /// HOST:PORT of the bot, for the log.
    std::string peer() const;

    void send(std::string_view datagram);
    /// Every datagram waiting, up to a bound so that the chat side and the timers stay live.
    void receiveWaiting(const std::function<void(const std::string&)>& deliver);

private:
    void tellUnreachable(const std::string& what, BotSocket::Result result, int error);

    std::string m_host;
    std::uint16_t m_port;
    std::uint16_t m_localPort;
    Log m_log;
    std::unique_ptr<BotSocket> m_socket;
    bool m_unreachableTold = false;
};

}  // namespace hostcore

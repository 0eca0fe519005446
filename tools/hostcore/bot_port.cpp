/*
 * Wraps BotSocket for a bridge. open() builds the socket and turns each setup failure into one log
 * line; send and receiveWaiting then pass datagrams. m_unreachableTold is shared by both
 * directions: the first failure to reach the bot is logged, and later ones stay silent until a
 * datagram arrives. open() must succeed before handle, send or receiveWaiting, which all
 * dereference m_socket.
 */
#include "tools/hostcore/bot_port.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace hostcore {

BotPort::BotPort(std::string host, std::uint16_t port, std::uint16_t localPort, Log log)
    : m_host(std::move(host)), m_port(port), m_localPort(localPort), m_log(std::move(log)) {}

std::string BotPort::peer() const {
    return m_host + ":" + std::to_string(m_port);
}

bool BotPort::open() {
    try {
        m_socket = std::make_unique<BotSocket>(m_host, m_port, m_localPort);
        return true;
    } catch (const BotSocketError& e) {
        // The resolver's message already names the host, so it is logged as it stands. A bind
        // failure points the user to another --local-port.
        if (e.step() == BotSocketError::Step::Resolve) {
            m_log(e.what());
        } else if (e.step() == BotSocketError::Step::Bind) {
            m_log("cannot bind the UDP port " + std::to_string(m_localPort) +
                  " for the bot: " + std::strerror(e.error()) + " (give another --local-port)");
        } else {
            m_log("cannot set up the UDP socket to the bot at " + peer() + ": " + e.what());
        }
        return false;
    }
}

void BotPort::tellUnreachable(const std::string& what, BotSocket::Result result, int error) {
    if (m_unreachableTold) {
        return;
    }
    m_unreachableTold = true;
    m_log(what + (result == BotSocket::Result::Refused ? std::string("nothing listens on that port")
                                                       : std::string(std::strerror(error))));
}

void BotPort::send(std::string_view datagram) {
    const auto result = m_socket->send(datagram);
    if (result != BotSocket::Result::Done) {
        // errno is saved at once, before building the message, since the string work that follows
        // may change it.
        const int error = errno;
        tellUnreachable("cannot send to the bot at " + peer() + ": ", result, error);
    }
}

void BotPort::receiveWaiting(const std::function<void(const std::string&)>& deliver) {
    constexpr int kMostAtOnce = 64;
    std::string datagram;
    // At most 64 datagrams are taken per call; the rest wait in the socket for the next call.
    for (int i = 0; i < kMostAtOnce; ++i) {
        const auto result = m_socket->receive(datagram);
        if (result == BotSocket::Result::Nothing) {
            return;
        }
        if (result != BotSocket::Result::Done) {
            const int error = errno;
            tellUnreachable("the bot at " + peer() + " is not reachable: ", result, error);
            // A refused or failed read is logged at most once and the loop goes on, still counting
            // toward the bound.
            continue;
        }
        // A datagram from the bot re-arms the unreachable message for the next outage.
        m_unreachableTold = false;
        deliver(datagram);
    }
}

}  // namespace hostcore

#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hostcore {

/// The IPv4 address of a host name or dotted address; nullopt with the resolver's reason.
struct Resolved {
    std::optional<std::uint32_t> address;  // network byte order
    std::string error;
};
Resolved resolveHost(const std::string& host);

class BotSocketError : public std::runtime_error {
public:
    enum class Step { Resolve, Create, Bind, Connect };
    BotSocketError(Step step, int error, const std::string& message)
        : std::runtime_error(message), m_step(step), m_error(error) {}
    Step step() const { return m_step; }
    int error() const { return m_error; }  // errno, 0 for the resolver's

private:
    Step m_step;
    int m_error;
};

/// A chat host's UDP socket to the bot. It sends from one fixed local port, because the bot
/// answers only the address and port it heard first, and it is connected to the bot, so the
/// kernel keeps out datagrams from anyone else and reports a closed port as refused.
class BotSocket {
public:
    /// Throws BotSocketError. localPort 0 takes a free port.
    BotSocket(const std::string& host, std::uint16_t port, std::uint16_t localPort);
    ~BotSocket();
    BotSocket(const BotSocket&) = delete;
    BotSocket& operator=(const BotSocket&) = delete;

    int handle() const { return m_fd; }
    std::uint16_t localPort() const;

    enum class Result { Done, Nothing, Refused, Failed };
    /// errno is left as the system set it on Failed.
    Result send(std::string_view datagram);
    /// One waiting datagram into `into`, without blocking.
    Result receive(std::string& into);

private:
    int m_fd = -1;
};

}  // namespace hostcore

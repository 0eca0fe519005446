#pragma once

#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/event_loop.h"
#include "tests/support/program.h"

// Real programs for the bridge's end-to-end tests: the IRC servers and the player's client,
// each in a temporary folder, on loopback.

/// ngIRCd on a free loopback port, plain and optionally TLS with the given certificate.
class Ngircd {
public:
    Ngircd();
    void enableTls(const std::string& certFile, const std::string& keyFile);
    void start();
    void stop();
    /// Freezes and thaws the server: connections stay open, nothing is answered.
    void pause();
    void resume();
    std::uint16_t port() const { return m_port; }
    std::uint16_t tlsPort() const { return m_tlsPort; }

private:
    QTemporaryDir m_dir;
    std::uint16_t m_port;
    std::uint16_t m_tlsPort = 0;
    std::string m_cert;
    std::string m_key;
    std::unique_ptr<Program> m_program;
    int m_runs = 0;
};

/// InspIRCd with its SASL module linked to Atheme's services.
class ServicesNetwork {
public:
    ServicesNetwork();
    ~ServicesNetwork();
    void start();
    std::uint16_t port() const { return m_port; }
    /// Registers the account with NickServ, from a connection of its own.
    void registerAccount(const std::string& account, const std::string& password);

private:
    QTemporaryDir m_dir;
    std::uint16_t m_port;
    std::uint16_t m_linkPort;
    Program m_inspircd{"inspircd"};
    Program m_atheme{"atheme"};
};

/// The player: weechat-headless, from its own loopback address, driven through its fifo and
/// read through its channel log.
class Player {
public:
    Player(std::string nick, std::uint16_t port, std::string channel);
    void start();
    /// A line in the channel, or a command such as "/kick Bukvomes".
    void say(const std::string& text);
    void renick(const std::string& nick);
    std::string log() const;
    bool waitForLog(const std::string& text, std::chrono::milliseconds wait, std::size_t times = 1);
    int stop();

private:
    QTemporaryDir m_dir;
    std::string m_nick;
    std::uint16_t m_port;
    std::string m_channel;
    Program m_program{"weechat"};
};

/// A player as a bare IRC connection from a loopback address of its own, driven by the test:
/// many of them fit where a client program each would not.
class RawPlayer {
public:
    RawPlayer(std::string nick, std::string localAddress);
    void connectTo(std::uint16_t port, const std::string& channel);
    bool joined() const { return m_joined; }
    void say(const std::string& text);
    /// The texts said in the channel, one a line, as they came.
    const std::vector<std::string>& heard() const { return m_heard; }
    /// How often the text occurs in what was said in the channel.
    std::size_t heardTimes(const std::string& text) const;
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

private:
    void onReadable();

    std::string m_nick;
    std::string m_localAddress;
    std::string m_channel;
    QTcpSocket m_socket;
    std::string m_pending;
    std::vector<std::string> m_heard;
    bool m_joined = false;
};

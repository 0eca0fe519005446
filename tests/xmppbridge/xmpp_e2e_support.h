#pragma once

#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/program.h"

// Real programs for the XMPP bridge's end-to-end tests, each in a temporary folder, on
// loopback: a test CA and the server's certificate, Prosody, and players on slixmpp.

/// A CA of the test's own and a certificate it signed for localhost and its rooms' service,
/// made with openssl.
class TestCertificates {
public:
    TestCertificates();
    std::string caFile() const { return path("ca.crt"); }
    std::string certificateFile() const { return path("server.crt"); }
    std::string keyFile() const { return path("server.key"); }

private:
    std::string path(const char* name) const;
    QTemporaryDir m_dir;
};

/// Prosody on a free loopback port with the host localhost, its rooms at conference.localhost,
/// STARTTLS required and SCRAM the only login.
class Prosody {
public:
    explicit Prosody(const TestCertificates& certificates);
    ~Prosody();
    void registerAccount(const std::string& name, const std::string& password);
    void start();
    /// SIGTERM, as its service manager stops it.
    void stop();
    std::uint16_t port() const { return m_port; }
    std::string log() const;

private:
    std::string path(const char* name) const;
    QTemporaryDir m_dir;
    std::uint16_t m_port;
    std::unique_ptr<Program> m_program;
    int m_runs = 0;
};

/// Players in one room, each a real XMPP client (tests/xmppbridge/player.py on Debian's
/// slixmpp), driven through the script's input and read through its output.
class Players {
public:
    struct Account {
        std::string nick;
        std::string name;  // the account on localhost
        std::string password;
    };
    Players(const Prosody& server, const TestCertificates& certificates, const std::string& room,
            const std::vector<Account>& accounts);
    void start();
    void say(const std::string& nick, const std::string& text);
    void rename(const std::string& nick, const std::string& newNick);
    void kick(const std::string& nick, const std::string& occupant, const std::string& reason);
    /// Waits until the output holds the text `times` times.
    bool waitFor(const std::string& text, std::chrono::milliseconds wait, std::size_t times = 1);
    std::string output() { return m_program.output(); }
    int stop();

private:
    QStringList m_args;
    Program m_program{"player.py"};
};

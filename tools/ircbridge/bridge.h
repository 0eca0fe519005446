#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/hostcore/chat_host.h"
#include "tools/ircbridge/irc_session.h"

// The chat host between the bot and one IRC channel: the session keeps the connection, the
// core turns channel lines into type-5 packets for the bot and the bot's posts into merged,
// paced IRC lines. Free of sockets and clocks, like the session it drives.
namespace bridge {

struct BridgeConfig {
    std::string botChannel;               // Windows-1251, 1 to 29 bytes
    std::string botAddress = "10.0.0.1";  // the address of the bot's own lines
    hostcore::Folding folding = hostcore::Folding::Words;
    int floodBurst = 4;
    Millis floodInterval{1000};
    std::size_t queueLimit = 50;  // held while IRC is away
};

/// The sockets and the log, as the bridge sees them.
class BridgeIo : public hostcore::BotLink, public hostcore::LogSink {
public:
    virtual void writeIrc(const std::string& line) = 0;  // without CR LF
    virtual void dropConnection(const std::string& why) = 0;
};

class Bridge : private SessionOutput,
               private hostcore::MessageFormat,
               private hostcore::NetworkLink {
public:
    Bridge(BridgeConfig config, SessionConfig session, BridgeIo& io);

    void ircConnected(Millis now);
    void ircLine(std::string_view line, Millis now);
    void ircDisconnected(Millis now);
    /// A datagram from the bot (the socket lets in no one else).
    void botDatagram(std::string_view datagram, Millis now);
    void tick(Millis now);

    const IrcSession& session() const { return m_session; }
    /// The bot's posts waiting for the channel.
    std::size_t waiting() const { return m_host.waiting(); }

private:
    // SessionOutput
    void sendProtocol(const std::string& line, std::string_view key) override;
    void dropConnection(const std::string& why) override;
    void log(std::string_view kind, const std::string& line) override;
    void joined() override;
    void left() override;
    void channelMessage(const irc::Source& from, const std::string& text) override;
    // MessageFormat
    std::string show(std::string_view utf8, hostcore::PostKind kind) const override;
    hostcore::MessageRoom room(hostcore::PostKind kind) const override;
    // NetworkLink
    void writeProtocol(const std::string& line) override;
    void writeMessage(const hostcore::Message& message) override;

    void syncPresence();

    BridgeIo& m_io;
    IrcSession m_session;
    hostcore::ChatHost m_host;
    Millis m_now{0};
};

}  // namespace bridge

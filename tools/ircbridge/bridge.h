#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "tools/ircbridge/irc_session.h"
#include "tools/ircbridge/pacing.h"

// The chat host between the bot and one IRC channel: channel lines become type-5 packets
// for the bot, the bot's say and topic packets become IRC lines, paced by one flood bucket
// and held while IRC is away. Free of sockets and clocks, like the session it drives.
namespace bridge {

struct BridgeConfig {
    std::string botChannel;               // Windows-1251, 1 to 29 bytes
    std::string botAddress = "10.0.0.1";  // the address of the bot's own lines
    int floodBurst = 4;
    Millis floodInterval{1000};
    std::size_t queueLimit = 50;
};

/// The sockets and the log, as the bridge sees them.
class BridgeIo {
public:
    virtual ~BridgeIo() = default;
    virtual void writeIrc(const std::string& line) = 0;  // without CR LF
    virtual void sendToBot(const std::string& datagram) = 0;
    virtual void dropConnection(const std::string& why) = 0;
    virtual void log(const std::string& line) = 0;
};

class Bridge : private SessionOutput {
public:
    Bridge(BridgeConfig config, SessionConfig session, BridgeIo& io);

    void ircConnected(Millis now);
    void ircLine(std::string_view line, Millis now);
    void ircDisconnected();
    /// A datagram from the bot's address and port (others are the caller's to drop).
    void botDatagram(std::string_view datagram, Millis now);
    void tick(Millis now);

    const IrcSession& session() const { return m_session; }

private:
    struct Post {
        bool topic = false;
        std::string text;  // UTF-8, what is still to go out
    };

    void sendProtocol(const std::string& line) override;
    void dropConnection(const std::string& why) override;
    void log(const std::string& line) override;
    void joined() override;
    void channelMessage(const irc::Source& from, const std::string& text) override;

    void queuePost(Post post, Millis now);
    void pump(Millis now);
    void sendPiece();

    BridgeConfig m_config;
    BridgeIo& m_io;
    IrcSession m_session;
    TokenBucket m_bucket;
    std::deque<std::string> m_protocol;
    std::deque<Post> m_posts;
    std::size_t m_dropped = 0;  // posts lost to the queue's limit since it last emptied
    bool m_holdingLogged = false;
    bool m_awayLogged = false;  // told once per absence that the bot's lines are held
    Millis m_now{0};
};

}  // namespace bridge

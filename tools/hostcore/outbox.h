#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "tools/hostcore/delivery.h"
#include "tools/hostcore/pacing.h"

namespace hostcore {

/// The network's side of the wire, as the outbox writes to it.
class NetworkLink {
public:
    virtual ~NetworkLink() = default;
    /// A line of the network's protocol (IRC: PONG, NICK, JOIN ...), as it was pushed.
    virtual void writeProtocol(const std::string& line) = 0;
    virtual void writeMessage(const Message& message) = 0;
    /// Whether the network takes a message now (XMPP: its library has sent the last one, and
    /// no server asked us to wait); a post that waits goes at a later pump.
    virtual bool ready() const { return true; }
};

struct PacingConfig {
    int burst = 4;          // messages that may go at once
    Millis interval{1000};  // then one every interval
    std::size_t protocolLimit = 16;
};

/// Everything that goes to the network passes one flood bucket. Protocol lines go first, but
/// never more than two of them ahead of a waiting post, and the protocol lane is bounded: a line
/// with a key replaces the waiting line of the same key (one PONG, one NICK attempt), so a
/// server cannot put the bot's posts behind its own traffic.
class Outbox {
public:
    Outbox(PacingConfig config, Delivery& delivery, const MessageFormat& format, NetworkLink& link);

    /// false when the lane was full and the line was dropped.
    bool pushProtocol(std::string line, std::string_view key = {});
    void clearProtocol() { m_protocol.clear(); }
    std::size_t protocolWaiting() const { return m_protocol.size(); }

    /// Sends what the bucket allows now; the bot's posts only when postsGo.
    void pump(Millis now, bool postsGo);

private:
    struct Line {
        std::string key;
        std::string text;
    };

    PacingConfig m_config;
    Delivery& m_delivery;
    const MessageFormat& m_format;
    NetworkLink& m_link;
    TokenBucket m_bucket;
    std::deque<Line> m_protocol;
    int m_aheadOfPosts = 0;  // protocol lines sent in a row while a post waited
};

}  // namespace hostcore

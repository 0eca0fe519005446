#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tools/hostcore/delivery.h"
#include "tools/hostcore/fold.h"
#include "tools/hostcore/outbox.h"
#include "tools/hostcore/pacing.h"
#include "tools/hostcore/repeat_log.h"

// A bridge's chat host, the same on every network: players' lines become type-5 packets for
// the bot, the bot's say packets are echoed back to it at once and whole, and its posts reach
// the network merged and paced through the Delivery and the Outbox. Free of sockets and clocks.
namespace hostcore {

/// The bot's UDP port, as the chat host sees it.
class BotLink {
public:
    virtual ~BotLink() = default;
    virtual void sendToBot(const std::string& datagram) = 0;
};

struct HostConfig {
    std::string botChannel;               // Windows-1251, 1 to 29 bytes
    std::string botAddress = "10.0.0.1";  // the address of the bot's own lines
    Folding folding = Folding::Words;
    PacingConfig pacing;
    DeliveryLimits limits;
    std::string place;  // where the posts go, as the log names it ("#слова")
};

class ChatHost {
public:
    enum class Presence {
        Offline,    // no connection: nothing goes out
        Connected,  // protocol lines go, the bot's posts are held
        Present,    // in the channel: posts go too
    };

    ChatHost(HostConfig config, const MessageFormat& format, NetworkLink& network, BotLink& bot,
             LogSink& log);

    /// A player's line (UTF-8). identity is what the network knows of the player for good
    /// (on IRC user@host); a line without a nick never reaches the bot.
    void playerSaid(std::string_view nick, std::string_view identity, std::string_view text);
    /// A datagram from the bot's address and port.
    void botDatagram(std::string_view datagram, Millis now);
    /// The bridge's own nick on the network (UTF-8): the echo comes from it.
    void setBotNick(std::string_view nick) { m_botNick = nick; }

    void setPresence(Presence presence, Millis now);
    Presence presence() const { return m_presence; }
    /// A protocol line; a key coalesces repeats (see Outbox).
    void sendProtocol(std::string line, std::string_view key, Millis now);
    void pump(Millis now);
    void tick(Millis now);
    /// A message the network did not deliver goes out again first (see Delivery::putBack).
    void putBack(Message message, Millis now);

    /// The log, with repeats of a kind of event counted (see RepeatLog).
    void log(std::string_view kind, const std::string& line, Millis now);
    std::size_t waiting() const { return m_delivery.size(); }

private:
    void queue(PostKind kind, std::string text, bool word, Millis now);
    void countDrops(Millis now);

    HostConfig m_config;
    const MessageFormat& m_format;
    BotLink& m_bot;
    LogSink& m_sink;
    RepeatLog m_log;
    Delivery m_delivery;
    Outbox m_outbox;
    Presence m_presence = Presence::Offline;
    std::string m_botNick;
    bool m_awayLogged = false;          // told once per absence that the bot's posts are held
    std::size_t m_awayDropped = 0;      // posts lost to the away bound since the last join
    std::size_t m_overflowDropped = 0;  // posts lost to the bound while present, not yet told
    Millis m_overflowSince{0};
    std::optional<Millis> m_overflowReportedAt;
};

}  // namespace hostcore

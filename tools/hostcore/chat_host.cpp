/*
 * Runs a bridge's chat host. playerSaid turns a player's line into a type-5 packet for the bot.
 * botDatagram checks each bot packet, echoes every say back to the bot at once, and queues the say
 * or topic in the Delivery. pump sends queued posts out through the Outbox, gated by m_presence:
 * nothing while Offline, protocol lines only while Connected, and posts too while Present. Posts
 * the Delivery drops are counted as away losses or overflow losses, by presence, and reported on
 * the next join or at most once a minute.
 */
#include "tools/hostcore/chat_host.h"

#include <utility>

#include "link/packet.h"
#include "tools/hostcore/bot_packets.h"
#include "tools/hostcore/host_text.h"
#include "tools/hostcore/user_address.h"

namespace hostcore {

namespace {

// The overflow report is spaced at least this far apart, and an overflow lasting this long is
// reported even while the queue stays full.
constexpr Millis kOverflowReport{60'000};

}  // namespace

ChatHost::ChatHost(HostConfig config, const MessageFormat& format, NetworkLink& network,
                   BotLink& bot, LogSink& log)
    : m_config(std::move(config)),
      m_format(format),
      m_bot(bot),
      m_sink(log),
      m_log(log),
      m_delivery(m_config.limits),
      m_outbox(m_config.pacing, m_delivery, format, network) {
    // The host starts Offline, so the Delivery starts in its away mode to match.
    m_delivery.setAway(true);
}

void ChatHost::playerSaid(std::string_view nick, std::string_view identity, std::string_view text) {
    if (nick.empty()) {
        return;
    }
    ChatMessage m;
    m.Nick = cleanNick(toBot(nick, kMaxNick));
    m.Address = userAddress(identity, m_config.botAddress);
    m.Channel = m_config.botChannel;
    // Folded before the cut, so that formatting codes take no room of the text.
    m.Text = foldText(toBot(text, std::string::npos), m_config.folding);
    // Cut to the 255 bytes a type-5 text holds. A line that folds to nothing is never sent.
    if (m.Text.size() > kMaxText) {
        m.Text.resize(kMaxText);
    }
    if (m.Text.empty()) {
        return;
    }
    m_bot.sendToBot(channelMessagePacket(m));
}

void ChatHost::botDatagram(std::string_view datagram, Millis now) {
    const auto post = decodeBotPost(datagram);
    if (!post) {
        log("bot-datagram",
            "dropped a datagram from the bot that is no say or topic packet (" +
                std::to_string(datagram.size()) + " bytes)",
            now);
        return;
    }
    // Only the configured channel is served; a packet for any other is logged and dropped before
    // any echo.
    if (post->channel != m_config.botChannel) {
        log("bot-channel",
            "dropped a packet for the channel \"" + fromBot(post->channel) +
                "\", which this bridge does not serve",
            now);
        return;
    }
    std::string text = fromBot(post->text);
    if (post->kind == BotPost::Kind::Say) {
        // The echo goes before the text is checked, so even a blank say comes back to the bot.
        m_bot.sendToBot(
            echoPacket(*post, cleanNick(toBot(m_botNick, kMaxNick)), m_config.botAddress));
        // A say of spaces only, or an empty one, is echoed but not posted; a topic is dropped only
        // when empty.
        if (text.find_first_not_of(' ') == std::string::npos) {
            return;
        }
        // announcesWord reads the bot's raw bytes; the [url] tags are plain ASCII there too.
        queue(PostKind::Say, m_format.show(text, PostKind::Say), announcesWord(post->text), now);
    } else {
        if (text.empty()) {
            return;
        }
        queue(PostKind::Topic, m_format.show(text, PostKind::Topic), false, now);
    }
    pump(now);
}

void ChatHost::queue(PostKind kind, std::string text, bool word, Millis now) {
    // Logged once per absence; setPresence clears m_awayLogged on the next join.
    if (m_presence != Presence::Present && !m_awayLogged) {
        m_awayLogged = true;
        log("away",
            "not in " + m_config.place + ": holding the bot's lines (the last " +
                std::to_string(m_config.limits.away) + ") until it is joined again",
            now);
    }
    m_delivery.push(kind, std::move(text), word, now);
    countDrops(now);
}

void ChatHost::countDrops(Millis now) {
    // takeDropped hands over its count, so each loss is counted once. The first loss while present
    // starts the overflow clock.
    const std::size_t dropped = m_delivery.takeDropped();
    if (dropped == 0) {
        return;
    }
    if (m_presence == Presence::Present) {
        if (m_overflowDropped == 0) {
            m_overflowSince = now;
        }
        m_overflowDropped += dropped;
    } else {
        m_awayDropped += dropped;
    }
}

void ChatHost::setPresence(Presence presence, Millis now) {
    const Presence before = m_presence;
    m_presence = presence;
    if (presence == Presence::Offline) {
        m_outbox.clearProtocol();  // what was for the old connection is of no use to a new one
    }
    // The Delivery holds posts unless Present. countDrops runs after the switch, so losses it
    // causes are counted under the new presence.
    m_delivery.setAway(presence != Presence::Present);
    countDrops(now);
    // Only on the step into Present: tells how many held lines go out and how many the away bound
    // dropped, then resets both away counters.
    if (presence == Presence::Present && before != Presence::Present) {
        if (!m_delivery.empty()) {
            log("held",
                "sending " + std::to_string(m_delivery.size()) + " line(s) held while away" +
                    (m_awayDropped
                         ? " (" + std::to_string(m_awayDropped) + " older ones were dropped)"
                         : std::string()),
                now);
        }
        m_awayDropped = 0;
        m_awayLogged = false;
    }
    pump(now);
}

void ChatHost::sendProtocol(std::string line, std::string_view key, Millis now) {
    // When the Outbox already holds protocolLimit lines it refuses the new one, which is lost and
    // logged.
    if (!m_outbox.pushProtocol(std::move(line), key)) {
        log("protocol-full",
            "dropped a protocol line: " + std::to_string(m_config.pacing.protocolLimit) +
                " already wait (the server asks for more than the flood control lets out)",
            now);
    }
    pump(now);
}

void ChatHost::pump(Millis now) {
    // The flag passed to the Outbox lets posts out only when Present; Connected sends protocol
    // lines alone.
    if (m_presence == Presence::Offline) {
        return;
    }
    m_outbox.pump(now, m_presence == Presence::Present);
    // Posts the Delivery found no room for in one message are reported as one line per pump.
    if (const std::size_t lost = m_delivery.takeUnsendable()) {
        log("no-room",
            "dropped " + std::to_string(lost) + " of the bot's post(s): a message in " +
                m_config.place + " has room for only " +
                std::to_string(m_format.room(PostKind::Say).bytes) + " bytes of text",
            now);
    }
}

void ChatHost::putBack(Message message, Millis now) {
    // countDrops collects whatever the Delivery dropped during putBack.
    m_delivery.putBack(std::move(message));
    countDrops(now);
}

void ChatHost::tick(Millis now) {
    pump(now);
    m_log.tick(now);
    // One line that counts the posts lost, when the queue is well below its bound again or
    // the overflow has lasted a minute, and never more often than once a minute.
    const bool stillOver = m_delivery.size() > m_config.limits.present / 2;
    // With drops starting at 0 s and the queue staying full, the line goes out at 60 s. If the
    // queue falls to half first, it goes at once, unless the last report was less than 60 s ago.
    if (m_overflowDropped > 0 && (!stillOver || now - m_overflowSince >= kOverflowReport) &&
        (!m_overflowReportedAt || now - *m_overflowReportedAt >= kOverflowReport)) {
        // Written to m_sink directly, so it bypasses the RepeatLog.
        m_sink.log("the channel cannot keep up with the bot: dropped the " +
                   std::to_string(m_overflowDropped) +
                   " oldest of its posts (neither words nor topics) while more than " +
                   std::to_string(m_config.limits.present) + " waited");
        m_overflowDropped = 0;
        m_overflowReportedAt = now;
    }
}

void ChatHost::log(std::string_view kind, const std::string& line, Millis now) {
    m_log.log(kind, line, now);
}

}  // namespace hostcore

#include "tools/ircbridge/bridge.h"

#include <utility>

#include "link/packet.h"
#include "tools/ircbridge/bridge_text.h"

namespace bridge {

Bridge::Bridge(BridgeConfig config, SessionConfig session, BridgeIo& io)
    : m_config(std::move(config)),
      m_io(io),
      m_session(std::move(session), *this),
      m_bucket(m_config.floodBurst, m_config.floodInterval) {}

void Bridge::ircConnected(Millis now) {
    m_now = now;
    m_protocol.clear();
    m_session.connected(now);
    pump(now);
}

void Bridge::ircLine(std::string_view line, Millis now) {
    m_now = now;
    if (const auto m = irc::parse(line)) {
        m_session.received(*m, now);
    }
    pump(now);
}

void Bridge::ircDisconnected() {
    m_session.disconnected();
    m_protocol.clear();  // the bot's posts stay queued for the next connection
}

void Bridge::tick(Millis now) {
    m_now = now;
    m_session.tick(now);
    pump(now);
}

void Bridge::sendProtocol(const std::string& line) {
    m_protocol.push_back(line);
}

void Bridge::dropConnection(const std::string& why) {
    m_io.dropConnection(why);
}

void Bridge::log(const std::string& line) {
    m_io.log(line);
}

void Bridge::joined() {
    if (!m_posts.empty()) {
        m_io.log("sending " + std::to_string(m_posts.size()) + " line(s) held while away" +
                 (m_dropped ? " (" + std::to_string(m_dropped) + " older ones were dropped)"
                            : std::string()));
    }
    m_dropped = 0;
    m_awayLogged = false;
}

void Bridge::channelMessage(const irc::Source& from, const std::string& text) {
    ChatMessage m;
    m.Nick = toBot(from.nick, kMaxNick);
    m.Address = userAddress(from.user, from.host, m_config.botAddress);
    m.Channel = m_config.botChannel;
    m.Text = toBot(text, kMaxText);
    if (m.Text.empty()) {
        return;
    }
    m_io.sendToBot(ChannelMessagePacket(m));
}

void Bridge::botDatagram(std::string_view datagram, Millis now) {
    m_now = now;
    const auto packet = ReadTypedPacket(datagram);
    if (!packet || (packet->type != kSayType && packet->type != kTopicType)) {
        m_io.log("dropped a datagram from the bot that is no say or topic packet (" +
                 std::to_string(datagram.size()) + " bytes)");
        return;
    }
    if (packet->channel != m_config.botChannel) {
        m_io.log("dropped a packet for the channel \"" + fromBot(packet->channel) +
                 "\", which this bridge does not serve");
        return;
    }
    if (packet->type == kSayType) {
        // As a chat host relays a bot's line into the channel: whole, as the bot sent it,
        // so the bot can tell its own posts from play.
        m_io.sendToBot(ChannelMessagePacket({toBot(m_session.nick(), kMaxNick), m_config.botAddress,
                                             m_config.botChannel, packet->text}));
    }
    Post post{packet->type == kTopicType, fromBot(packet->text)};
    if (!post.topic && post.text.find_first_not_of(' ') == std::string::npos) {
        return;
    }
    queuePost(std::move(post), now);
}

void Bridge::queuePost(Post post, Millis now) {
    if (m_session.state() != IrcSession::State::Joined && !m_awayLogged) {
        m_awayLogged = true;
        m_io.log("not in " + m_session.channel() + ": holding the bot's lines (the last " +
                 std::to_string(m_config.queueLimit) + ") until it is joined again");
    }
    if (m_posts.size() >= m_config.queueLimit) {
        m_posts.pop_front();
        if (m_dropped++ == 0) {
            m_io.log("the queue holds " + std::to_string(m_config.queueLimit) +
                     " lines; dropping the oldest");
        }
    }
    m_posts.push_back(std::move(post));
    pump(now);
}

void Bridge::pump(Millis now) {
    const auto state = m_session.state();
    if (state == IrcSession::State::Offline) {
        return;
    }
    while (!m_protocol.empty() && m_bucket.take(now)) {
        m_io.writeIrc(m_protocol.front());
        m_protocol.pop_front();
    }
    if (!m_protocol.empty() || m_session.state() != IrcSession::State::Joined) {
        return;
    }
    while (!m_posts.empty() && m_bucket.take(now)) {
        sendPiece();
    }
    if (m_posts.empty()) {
        m_holdingLogged = false;
    } else if (!m_holdingLogged) {
        m_holdingLogged = true;
        m_io.log("flood control: " + std::to_string(m_posts.size()) + " line(s) wait their turn");
    }
}

void Bridge::sendPiece() {
    Post& post = m_posts.front();
    const std::string& channel = m_session.channel();
    const std::string command = post.topic ? "TOPIC" : "PRIVMSG";
    const std::size_t budget = textBudget(m_session.ownPrefix(), command, channel);
    std::string_view rest = post.text;
    // A topic is one line: what does not fit is cut, between characters.
    const std::string piece =
        post.topic ? std::string(cutUtf8(rest, budget)) : takePiece(rest, budget);
    if (post.topic || !piece.empty()) {
        m_io.writeIrc(irc::build(command, {channel, piece}));
    }
    if (post.topic || rest.empty()) {
        m_posts.pop_front();
    } else {
        post.text = std::string(rest);
    }
}

}  // namespace bridge

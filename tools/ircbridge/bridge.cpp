/*
 * Connects an IrcSession to a hostcore::ChatHost. IRC connection events and parsed lines go to the
 * session, and after each event the session's state is mapped onto the host's presence and the
 * bot's nick. The Bridge also acts as the host's IRC MessageFormat and NetworkLink. Each entry
 * point stores its time in m_now first, so the callbacks that carry no clock (sendProtocol, log)
 * use the latest time.
 */
#include "tools/ircbridge/bridge.h"

#include <algorithm>
#include <utility>

#include "tools/ircbridge/irc_text.h"

namespace bridge {

namespace {

// Only the away bound comes from the config; the present bound keeps its DeliveryLimits default.
hostcore::HostConfig hostConfig(BridgeConfig c, const std::string& channel) {
    hostcore::HostConfig h;
    h.botChannel = std::move(c.botChannel);
    h.botAddress = std::move(c.botAddress);
    h.folding = c.folding;
    h.pacing.burst = c.floodBurst;
    h.pacing.interval = c.floodInterval;
    h.limits.away = c.queueLimit;
    h.place = channel;
    return h;
}

}  // namespace

Bridge::Bridge(BridgeConfig config, SessionConfig session, BridgeIo& io)
    : m_io(io),
      m_session(std::move(session), *this),
      m_host(hostConfig(std::move(config), m_session.channel()), *this, *this, io, io) {
    m_host.setBotNick(m_session.nick());
}

void Bridge::syncPresence() {
    using P = hostcore::ChatHost::Presence;
    const auto state = m_session.state();
    // Joined maps to Present, Offline to Offline, and every other session state to Connected.
    const P p = state == IrcSession::State::Offline  ? P::Offline
                : state == IrcSession::State::Joined ? P::Present
                                                     : P::Connected;
    // setPresence is called only on a change, and the nick is passed every time.
    if (p != m_host.presence()) {
        m_host.setPresence(p, m_now);
    }
    m_host.setBotNick(m_session.nick());
}

void Bridge::ircConnected(Millis now) {
    m_now = now;
    // A fresh connection: nothing of the old one's protocol goes out on it.
    m_host.setPresence(hostcore::ChatHost::Presence::Offline, now);
    m_host.setPresence(hostcore::ChatHost::Presence::Connected, now);
    m_session.connected(now);
    syncPresence();
    m_host.pump(now);
}

void Bridge::ircLine(std::string_view line, Millis now) {
    m_now = now;
    if (const auto m = irc::parse(line)) {
        // A line that does not parse is skipped, but presence is still synced and the host still
        // pumped.
        m_session.received(*m, now);
    }
    syncPresence();
    m_host.pump(now);
}

void Bridge::ircDisconnected(Millis now) {
    m_now = now;
    m_session.disconnected();
    // Nothing is pumped here, since there is no connection to write to.
    syncPresence();  // the bot's posts stay queued for the next connection
}

void Bridge::tick(Millis now) {
    m_now = now;
    m_session.tick(now);
    syncPresence();
    m_host.tick(now);
}

void Bridge::botDatagram(std::string_view datagram, Millis now) {
    m_now = now;
    m_host.botDatagram(datagram, now);
}

void Bridge::sendProtocol(const std::string& line, std::string_view key) {
    m_host.sendProtocol(line, key, m_now);
}

void Bridge::dropConnection(const std::string& why) {
    m_io.dropConnection(why);
}

void Bridge::log(std::string_view kind, const std::string& line) {
    m_host.log(kind, line, m_now);
}

void Bridge::joined() {
    syncPresence();
}

void Bridge::left() {
    syncPresence();
}

void Bridge::channelMessage(const irc::Source& from, const std::string& text) {
    // user@host is what stays of a player over nick changes; a bare nick is all some
    // servers' lines give.
    const std::string identity =
        from.user.empty() && from.host.empty() ? from.nick : from.user + "@" + from.host;
    m_host.playerSaid(from.nick, identity, text);
}

std::string Bridge::show(std::string_view utf8, hostcore::PostKind) const {
    return ircShow(utf8);
}

hostcore::MessageRoom Bridge::room(hostcore::PostKind kind) const {
    hostcore::MessageRoom r;
    const bool topic = kind == hostcore::PostKind::Topic;
    // Computed on each call from the session's current prefix, command and channel, since the
    // prefix can change.
    r.bytes = textBudget(m_session.ownPrefix(), topic ? "TOPIC" : "PRIVMSG", m_session.channel());
    if (topic) {
        // A topic length from the server lowers the budget; without one, the line budget stands.
        r.bytes = std::min(r.bytes, m_session.topicLength().value_or(r.bytes));
    } else {
        // Any number of posts may share a line; only the byte budget and the separator limit
        // joining.
        r.posts = static_cast<std::size_t>(-1);
        r.separator = std::string(kPostSeparator);
    }
    return r;
}

void Bridge::writeProtocol(const std::string& line) {
    m_io.writeIrc(line);
}

void Bridge::writeMessage(const hostcore::Message& message) {
    const char* command = message.kind == hostcore::PostKind::Topic ? "TOPIC" : "PRIVMSG";
    // A message is written as a TOPIC or PRIVMSG to the session's channel, with the text as the
    // last parameter.
    m_io.writeIrc(irc::build(command, {m_session.channel(), message.text}));
}

}  // namespace bridge

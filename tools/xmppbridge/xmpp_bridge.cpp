#include "tools/xmppbridge/xmpp_bridge.h"

#include <algorithm>
#include <utility>

namespace xmpp {

namespace {

// What one message of a room carries: several lines, as every client shows them.
constexpr std::size_t kMessageBytes = 4096;
constexpr std::size_t kMessageLines = 10;
// Messages written and not yet seen back; a room that never shows them back cannot make the
// bridge keep them all.
constexpr std::size_t kMostInFlight = 64;

hostcore::HostConfig hostConfig(BridgeConfig c, const std::string& room) {
    hostcore::HostConfig h;
    h.botChannel = std::move(c.botChannel);
    h.botAddress = std::move(c.botAddress);
    h.folding = c.folding;
    h.pacing.burst = 1;
    h.pacing.interval = c.floodInterval;
    h.limits.away = c.queueLimit;
    h.place = room;
    return h;
}

}  // namespace

std::string xmppShow(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (;;) {
        const auto open = utf8.find("[url]");
        const auto close = open == std::string_view::npos ? open : utf8.find("[/url]", open + 5);
        if (close == std::string_view::npos) {
            out += utf8;
            break;
        }
        out += utf8.substr(0, open);
        out += utf8.substr(open + 5, close - open - 5);
        utf8.remove_prefix(close + 6);
    }
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\t') || b == 0x7F) {
            c = ' ';  // XML 1.0 has no place for them; a server would close the stream
        }
    }
    return out;
}

Bridge::Bridge(xmpp_ctx_t* ctx, BridgeConfig config, SessionConfig session, BridgeIo& io)
    : m_ctx(ctx),
      m_io(io),
      m_session(ctx, std::move(session), *this),
      m_host(hostConfig(config, m_session.room()), *this, *this, io, io),
      m_wait(config.waitFirst, config.waitMax) {
    m_host.setBotNick(m_session.nick());
}

void Bridge::syncPresence() {
    using P = hostcore::ChatHost::Presence;
    const auto state = m_session.state();
    const P p = state == MucSession::State::Offline  ? P::Offline
                : state == MucSession::State::Joined ? P::Present
                                                     : P::Connected;
    m_host.setBotNick(m_session.nick());
    if (p != m_host.presence()) {
        if (p != P::Present) {
            putBackInFlight();
        }
        m_host.setPresence(p, m_now);
    }
}

void Bridge::putBackInFlight() {
    // What the room has not shown back may never have reached it: it goes again, in order.
    for (auto it = m_inFlight.rbegin(); it != m_inFlight.rend(); ++it) {
        m_host.putBack(std::move(it->message), m_now);
    }
    m_inFlight.clear();
}

void Bridge::xmppOnline(const std::string& boundJid, Millis now) {
    m_now = now;
    m_subjectRefusalLogged = false;
    m_session.online(boundJid, now);
    syncPresence();
}

void Bridge::xmppStanza(StanzaView stanza, Millis now) {
    m_now = now;
    m_session.received(stanza, now);
    syncPresence();
    m_host.pump(now);
}

void Bridge::xmppOffline(Millis now) {
    m_now = now;
    m_session.offline();
    syncPresence();  // the bot's posts stay queued for the next connection
}

void Bridge::botDatagram(std::string_view datagram, Millis now) {
    m_now = now;
    m_host.botDatagram(datagram, now);
}

void Bridge::tick(Millis now) {
    m_now = now;
    m_session.tick(now);
    syncPresence();
    m_host.tick(now);
}

void Bridge::pump(Millis now) {
    m_now = now;
    m_host.pump(now);
}

void Bridge::log(std::string_view kind, const std::string& line) {
    m_host.log(kind, line, m_now);
}

void Bridge::playerSaid(const std::string& nick, const std::string& identity,
                        const std::string& text) {
    m_host.playerSaid(nick, identity, text);
}

void Bridge::ownMessageReturned(const std::string& id) {
    if (m_inFlight.empty()) {
        return;
    }
    // The room handles a client's stanzas in order: what went before it is through as well
    // (a subject set again unchanged is never shown back). A room that drops our ids shows
    // our messages back in the order they went.
    const auto it = std::find_if(m_inFlight.begin(), m_inFlight.end(),
                                 [&](const Sent& s) { return s.id == id; });
    m_inFlight.erase(m_inFlight.begin(), it == m_inFlight.end() ? m_inFlight.begin() + 1 : it + 1);
    m_wait.reset();
}

void Bridge::messageRefused(const std::string& id, const StanzaError& error) {
    const auto it = std::find_if(m_inFlight.begin(), m_inFlight.end(),
                                 [&](const Sent& s) { return s.id == id; });
    if (it == m_inFlight.end()) {
        return;
    }
    hostcore::Message message = std::move(it->message);
    m_inFlight.erase(it);
    const std::string& room = m_session.room();
    if (error.type == "wait") {
        const Millis wait = m_wait.next();
        m_holdUntil = m_now + wait;
        log("wait", room + " asks us to wait (" + error.describe() + "); sending again in " +
                        hostcore::formatSeconds(wait));
        m_host.putBack(std::move(message), m_now);
        return;
    }
    if (error.condition == "not-acceptable") {
        // The room no longer counts us among its occupants.
        m_host.putBack(std::move(message), m_now);
        m_session.notInRoom(room + " refused a message: " + error.describe(), m_now);
        syncPresence();
        return;
    }
    if (message.kind == hostcore::PostKind::Topic) {
        if (!m_subjectRefusalLogged) {
            m_subjectRefusalLogged = true;
            log("subject", "cannot set the subject of " + room + ": " + error.describe() +
                               " (the game goes on)");
        }
        return;
    }
    log("refused", room + " refused a message of the bot: " + error.describe());
}

std::string Bridge::show(std::string_view utf8, hostcore::PostKind) const {
    return xmppShow(utf8);
}

hostcore::MessageRoom Bridge::room(hostcore::PostKind kind) const {
    if (kind == hostcore::PostKind::Topic) {
        return {kMessageBytes, 1, ""};
    }
    return {kMessageBytes, kMessageLines, "\n"};
}

bool Bridge::ready() const {
    return m_io.sendQueueEmpty() && m_now >= m_holdUntil;
}

void Bridge::writeMessage(const hostcore::Message& message) {
    Sent sent{m_session.nextId("m"), message};
    Stanza m(m_ctx, "message");
    m.set("to", m_session.room()).set("type", "groupchat").set("id", sent.id);
    m.addTextChild(message.kind == hostcore::PostKind::Topic ? "subject" : "body", message.text);
    m_inFlight.push_back(std::move(sent));
    if (m_inFlight.size() > kMostInFlight) {
        m_inFlight.pop_front();
    }
    m_io.sendStanza(m);
}

}  // namespace xmpp

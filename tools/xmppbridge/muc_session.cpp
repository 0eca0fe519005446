/*
 * Keeps the bot in one multi-user chat room over an XMPP connection and turns room traffic into
 * calls on SessionOutput. The state runs Offline, Online (connected, not in the room), Joining and
 * Joined: online starts a join, received dispatches each stanza to presence, message or iq, and
 * tick drives keep-alive pings, join timeouts, rejoining after leaving and asking back the
 * configured nick. m_nick, m_askedNick and m_occupants are shared by these paths, and m_live gates
 * what counts as play. After offline, received and tick ignore everything until online.
 */
#include "tools/xmppbridge/muc_session.h"

#include <utility>

#include "tools/xmppbridge/jid.h"

namespace xmpp {

namespace {

bool hasStatus(StanzaView x, std::string_view code) {
    for (const StanzaView s : x.children("status")) {
        if (s.attribute("code") == code) {
            return true;
        }
    }
    return false;
}

// A delay element in either namespace marks a stanza replayed from history rather than sent live.
bool delayed(StanzaView m) {
    return m.child("delay", kDelayNs) || m.child("x", kLegacyDelayNs);
}

// Appends the actor's nick and the reason when given, e.g. "kicked from room by mod (spam)".
std::string withReason(std::string what, StanzaView item) {
    const std::string actor = item.child("actor").attribute("nick");
    if (!actor.empty()) {
        what += " by " + actor;
    }
    const std::string reason = item.child("reason").text();
    if (!reason.empty()) {
        what += " (" + reason + ")";
    }
    return what;
}

}  // namespace

MucSession::MucSession(xmpp_ctx_t* ctx, SessionConfig config, SessionOutput& out)
    : m_ctx(ctx),
      m_config(std::move(config)),
      m_out(out),
      m_nick(m_config.nick),
      m_keepAlive(m_config.pingAfter, m_config.pingTimeout) {}

// The counter is incremented first, so with prefix "b-" the first ping id is "b-ping1"; iq matches
// these ids to tell replies apart.
std::string MucSession::nextId(std::string_view kind) {
    return m_config.idPrefix + std::string(kind) + std::to_string(++m_nextId);
}

std::string MucSession::occupantJid(std::string_view nick) const {
    return m_config.room + "/" + std::string(nick);
}

// Called when the connection is ready: clears pending ping and configure requests and any rejoin
// timer, and restarts nick attempts from the configured nick before joining.
void MucSession::online(const std::string& boundJid, Millis now) {
    m_state = State::Online;
    m_boundJid = boundJid;
    m_keepAlive.heard(now);
    m_pingId.clear();
    m_configId.clear();
    m_rejoinAt.reset();
    m_nick = m_config.nick;
    m_nickAttempt = 0;
    join(now);
}

void MucSession::offline() {
    m_state = State::Offline;
    m_live = false;
    m_keepAlive.stop();
    m_rejoinAt.reset();
    m_occupants.clear();
}

void MucSession::join(Millis now) {
    m_state = State::Joining;
    m_live = false;
    m_joinSentAt = now;
    m_askedNick.clear();
    m_selfOccupantId.clear();
    // Occupants are cleared because the room sends a presence for each of them again after a join.
    m_occupants.clear();
    // No history: a game must never score what was said before we came.
    Stanza history(m_ctx, "history");
    history.set("maxstanzas", "0");
    Stanza x(m_ctx, "x", kMucNs);
    x.add(std::move(history));
    Stanza p(m_ctx, "presence");
    p.set("to", occupantJid(m_nick)).add(std::move(x));
    send(p);
}

// The connection stays up, so the state goes back to Online and tick joins again once rejoinAt
// passes.
void MucSession::left(const std::string& why, Millis now) {
    m_state = State::Online;
    m_live = false;
    m_occupants.clear();
    m_rejoinAt = now + m_config.rejoinDelay;
    log("left", why + "; joining again in " + hostcore::formatSeconds(m_config.rejoinDelay));
    m_out.presenceChanged();
}

// Ignored while not in or joining the room, so a late error cannot reschedule a pending rejoin.
void MucSession::notInRoom(const std::string& why, Millis now) {
    if (m_state == State::Joined || m_state == State::Joining) {
        left(why, now);
    }
}

void MucSession::received(StanzaView stanza, Millis now) {
    if (m_state == State::Offline) {
        return;
    }
    // Any stanza, even one handled nowhere below, counts as a sign the connection lives.
    m_keepAlive.heard(now);
    const std::string_view name = stanza.name();
    if (name == "presence") {
        presence(stanza, now);
    } else if (name == "message") {
        message(stanza);
    } else if (name == "iq") {
        iq(stanza, now);
    }
}

void MucSession::presence(StanzaView p, Millis now) {
    const std::string from = p.attribute("from");
    if (!sameBare(from, m_config.room)) {
        return;
    }
    const std::string type = p.attribute("type");
    if (type == "error") {
        presenceError(p, now);
        return;
    }
    const std::string nick(resourceOf(from));
    if (nick.empty()) {
        return;
    }
    const StanzaView x = p.child("x", kMucUserNs);
    const bool self = hasStatus(x, "110") || nick == m_nick;
    if (type == "unavailable") {
        if (self && (m_state == State::Joined || m_state == State::Joining)) {
            selfUnavailable(x, now);
            return;
        }
        const auto was = m_occupants.find(nick);
        const std::string newNick = x.child("item").attribute("nick");
        // Status 303 is a nick change: the occupant's identity moves to the new nick, whose own
        // presence follows.
        if (hasStatus(x, "303") && !newNick.empty() && was != m_occupants.end()) {
            m_occupants[newNick] = was->second;
        }
        if (was != m_occupants.end()) {
            m_occupants.erase(was);
        }
        if (nick == m_config.nick) {
            askForNick();  // our own nick is free again
        }
        return;
    }
    if (type != "") {
        return;  // subscriptions and probes belong to no room
    }
    if (self) {
        selfAvailable(p, x, now);
        return;
    }
    Occupant o;
    const std::string jid = x.child("item").attribute("jid");
    const std::string occupantId = p.child("occupant-id", kOccupantIdNs).attribute("id");
    // A real JID the room reveals wins over an occupant-id; with neither, the identity stays empty
    // and identityOf falls back to the nick.
    if (!jid.empty()) {
        o.identity = "jid:" + std::string(bareOf(jid));
    } else if (!occupantId.empty()) {
        o.identity = "occupant:" + occupantId;
    }
    m_occupants[nick] = std::move(o);
}

void MucSession::selfAvailable(StanzaView p, StanzaView x, Millis now) {
    // The room may have given us another nick than we asked for, so the one in from is kept.
    m_nick = resourceOf(p.attribute("from"));
    const std::string occupantId = p.child("occupant-id", kOccupantIdNs).attribute("id");
    if (!occupantId.empty()) {
        m_selfOccupantId = occupantId;
    }
    // A self-presence while Joined only updates nick and occupant-id, e.g. after a rename.
    if (m_state != State::Joining) {
        return;
    }
    m_state = State::Joined;
    m_rejoinAt.reset();
    const bool created = hasStatus(x, "201");
    if (created) {
        // Status 201 means we created the room, which stays locked until configured; an empty
        // submitted form accepts its defaults.
        submitInstantRoom();
    }
    log("joined", "joined " + m_config.room + " as " + m_nick +
                      (created ? " (a new room, which the bridge opened to all)" : ""));
    if (m_nick != m_config.nick) {
        // Joined under a variant such as bot_, so a later tick asks for the configured nick again.
        m_nickRetryAt = now + m_config.nickRetry;
    }
    m_out.presenceChanged();
}

void MucSession::selfUnavailable(StanzaView x, Millis now) {
    const StanzaView item = x.child("item");
    const std::string newNick = item.attribute("nick");
    // A 303 on our own unavailable presence is a rename, not a departure.
    if (hasStatus(x, "303") && !newNick.empty()) {
        m_nick = newNick;
        m_askedNick.clear();
        log("rename", (m_nick == m_config.nick ? "took back the nick " : "now known as ") + m_nick +
                          " in " + m_config.room);
        return;
    }
    std::string why;
    // Checked in this order, so a destroyed room is reported as such before any status code.
    if (const StanzaView destroy = x.child("destroy")) {
        why = "the room " + m_config.room + " was destroyed";
        const std::string reason = destroy.child("reason").text();
        if (!reason.empty()) {
            why += " (" + reason + ")";
        }
    } else if (hasStatus(x, "307")) {
        why = withReason("kicked from " + m_config.room, item);
    } else if (hasStatus(x, "301")) {
        why = withReason("banned from " + m_config.room, item);
    } else if (hasStatus(x, "321")) {
        why = "removed from " + m_config.room + ": our affiliation changed";
    } else if (hasStatus(x, "322")) {
        why = "removed from " + m_config.room + ": it is for members only now";
    } else if (hasStatus(x, "332")) {
        why = "removed from " + m_config.room + ": its service is shutting down";
    } else {
        why = "out of " + m_config.room;
    }
    left(why, now);
}

void MucSession::presenceError(StanzaView p, Millis now) {
    const std::string nick(resourceOf(p.attribute("from")));
    const StanzaError error = readError(p);
    if (m_state == State::Joined && !m_askedNick.empty() && nick == m_askedNick) {
        // Someone took our nick back first; we stay as we are and try again later.
        m_askedNick.clear();
        return;
    }
    // Other errors only matter for the nick we are currently joining with.
    if (m_state != State::Joining || nick != m_nick) {
        return;
    }
    if (error.condition == "conflict") {
        ++m_nickAttempt;
        const std::string& base = m_config.nick;
        // Attempts 1 to 3 add underscores (bot_, bot__, bot___), later ones a number (bot4, bot5
        // and on).
        m_nick = m_nickAttempt <= 3
                     ? base + std::string(static_cast<std::size_t>(m_nickAttempt), '_')
                     : base + std::to_string(m_nickAttempt);
        log("nick-taken",
            "the nick " + nick + " is taken in " + m_config.room + "; joining as " + m_nick);
        join(now);
        return;
    }
    // Any other error condition ends the attempt; left schedules a new join after rejoinDelay.
    left("cannot join " + m_config.room + ": " + error.describe(), now);
}

void MucSession::message(StanzaView m) {
    const std::string from = m.attribute("from");
    if (!sameBare(from, m_config.room)) {
        return;  // private chats and the server's notices are no play
    }
    const std::string type = m.attribute("type");
    const std::string id = m.attribute("id");
    if (type == "error") {
        // An error bounce carrying our id tells the output which sent message the room refused.
        if (!id.empty()) {
            m_out.messageRefused(id, readError(m));
        }
        return;
    }
    if (type != "groupchat" || m_state != State::Joined) {
        return;
    }
    const StanzaView body = m.child("body");
    // A message with a subject but no body counts as the subject change.
    const bool subject = !body && m.child("subject");
    if (subject) {
        m_live = true;  // the subject comes after the history: from here on the room is live
    }
    const std::string nick(resourceOf(from));
    if (nick.empty() || (!body && !subject)) {
        return;  // the room's own notices
    }
    const std::string occupantId = m.child("occupant-id", kOccupantIdNs).attribute("id");
    // Matched by nick or, when we know our occupant-id, by that, so our lines are still recognised
    // under a changed nick.
    const bool own =
        nick == m_nick || (!m_selfOccupantId.empty() && occupantId == m_selfOccupantId);
    // Our own lines reach the bot by the core's echo, at once and byte for byte; passed on
    // again they would be taken for play.
    if (own) {
        if (!delayed(m)) {
            m_out.ownMessageReturned(id);
        }
        return;
    }
    if (!body || delayed(m) || !m_live) {
        return;  // a subject, or the room's history: never play
    }
    m_out.playerSaid(nick, identityOf(nick, m), body.text());
}

// Prefers the identity remembered from presence, then the message's own occupant-id, and else the
// nick, e.g. "nick:vasya".
std::string MucSession::identityOf(std::string_view nick, StanzaView stanza) const {
    const auto known = m_occupants.find(nick);
    if (known != m_occupants.end() && !known->second.identity.empty()) {
        return known->second.identity;
    }
    const std::string occupantId = stanza.child("occupant-id", kOccupantIdNs).attribute("id");
    if (!occupantId.empty()) {
        return "occupant:" + occupantId;
    }
    return "nick:" + std::string(nick);
}

void MucSession::iq(StanzaView iq, Millis now) {
    const std::string type = iq.attribute("type");
    const std::string id = iq.attribute("id");
    const std::string from = iq.attribute("from");
    // Requests are answered here; result and error types are replies to our own pings and room
    // configuration.
    if (type == "get" || type == "set") {
        if (id.empty()) {
            return;
        }
        Stanza reply(m_ctx, "iq");
        reply.set("id", id);
        if (!from.empty()) {
            reply.set("to", from);
        }
        if (type == "get" && iq.child("ping", kPingNs)) {
            reply.set("type", "result");
        } else if (type == "get" && iq.child("query", kDiscoInfoNs)) {
            Stanza identity(m_ctx, "identity");
            identity.set("category", "client").set("type", "bot").set("name", "Bukvomes");
            Stanza query(m_ctx, "query", kDiscoInfoNs);
            query.add(std::move(identity));
            // Advertises just the namespaces handled here: disco#info, ping and MUC.
            for (const char* feature : {kDiscoInfoNs, kPingNs, kMucNs}) {
                Stanza f(m_ctx, "feature");
                f.set("var", feature);
                query.add(std::move(f));
            }
            reply.set("type", "result").add(std::move(query));
        } else {
            // Every request gets an answer, as the protocol asks: we serve nothing else.
            Stanza condition(m_ctx, "service-unavailable", kStanzasNs);
            Stanza error(m_ctx, "error");
            error.set("type", "cancel").add(std::move(condition));
            reply.set("type", "error").add(std::move(error));
        }
        send(reply);
        return;
    }
    if (id.empty()) {
        return;
    }
    // A reply clears the pending id either way; not-acceptable from the room means it no longer
    // has us as an occupant, while any other answer shows we are still there.
    if (id == m_pingId) {
        m_pingId.clear();
        if (type == "error" && readError(iq).condition == "not-acceptable" &&
            sameBare(from, m_config.room)) {
            notInRoom("the room " + m_config.room + " no longer knows us", now);
        }
    } else if (id == m_configId) {
        m_configId.clear();
        if (type == "error") {
            log("configure",
                "cannot open the new room " + m_config.room + ": " + readError(iq).describe());
        }
    }
}

void MucSession::askForNick() {
    // Only one request at a time, and only while in the room under a substitute nick.
    if (m_state != State::Joined || m_nick == m_config.nick || !m_askedNick.empty()) {
        return;
    }
    m_askedNick = m_config.nick;
    Stanza p(m_ctx, "presence");
    // Presence to the room under a new nick is how an occupant changes nick; the answer arrives as
    // a 303 rename or a presence error.
    p.set("to", occupantJid(m_config.nick));
    send(p);
}

void MucSession::submitInstantRoom() {
    m_configId = nextId("cfg");
    Stanza form(m_ctx, "x", kDataFormsNs);
    form.set("type", "submit");
    Stanza query(m_ctx, "query", kMucOwnerNs);
    query.add(std::move(form));
    Stanza iq(m_ctx, "iq");
    iq.set("type", "set").set("to", m_config.room).set("id", m_configId).add(std::move(query));
    send(iq);
}

void MucSession::askWhetherStillThere() {
    // Asking our own occupant also tells whether the room still has us.
    m_pingId = nextId("ping");
    Stanza ping(m_ctx, "ping", kPingNs);
    Stanza iq(m_ctx, "iq");
    iq.set("type", "get")
        .set("id", m_pingId)
        .set("to",
             m_state == State::Joined ? occupantJid(m_nick) : std::string(domainOf(m_boundJid)))
        .add(std::move(ping));
    send(iq);
}

void MucSession::tick(Millis now) {
    if (m_state == State::Offline) {
        return;
    }
    // GiveUp drops the connection and returns at once, so no join or nick request is sent on a
    // connection being dropped.
    switch (m_keepAlive.step(now)) {
        case hostcore::KeepAlive::Step::GiveUp:
            m_out.dropConnection(m_keepAlive.silence());
            return;
        case hostcore::KeepAlive::Step::Wait:
            break;
        case hostcore::KeepAlive::Step::Ask:
            askWhetherStillThere();
            break;
    }
    // A join left unanswered for pingTimeout is sent again with the same nick.
    if (m_state == State::Joining && now - m_joinSentAt >= m_config.pingTimeout) {
        log("join-timeout", "no answer from " + m_config.room + " to joining in " +
                                hostcore::formatSeconds(m_config.pingTimeout) + "; asking again");
        join(now);
    }
    if (m_state == State::Online && m_rejoinAt && now >= *m_rejoinAt) {
        m_rejoinAt.reset();
        // A rejoin after leaving starts over from the configured nick.
        m_nick = m_config.nick;
        m_nickAttempt = 0;
        join(now);
    }
    if (m_state == State::Joined && m_nick != m_config.nick && now >= m_nickRetryAt) {
        // The retry is rescheduled first and any unanswered request forgotten, so a lost reply
        // cannot block askForNick forever.
        m_nickRetryAt = now + m_config.nickRetry;
        m_askedNick.clear();
        askForNick();
    }
}

}  // namespace xmpp

#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "tools/hostcore/pacing.h"
#include "tools/xmppbridge/stanza.h"

// The client's side of one multi-user chat room on one connection, driven by the stanzas that
// arrive and the clock and free of sockets: joining without history, making a room we created
// usable, keeping the nick, rejoining after a kick, answering pings and asking the server when
// it has gone quiet, and telling the players' live lines from the room's history and our own.
namespace xmpp {

using hostcore::Millis;

struct SessionConfig {
    std::string room;            // the room's bare JID, as the server writes it
    std::string nick;            // UTF-8
    std::string idPrefix = "b";  // our stanzas' ids start with it: unique to this run
    Millis pingAfter{90'000};    // silence before we ask whether the server is still there
    Millis pingTimeout{60'000};  // and how long it may take to answer, or to let us in
    Millis rejoinDelay{5'000};   // after a kick or a refused join
    Millis nickRetry{60'000};    // asking for our own nick back while on a fallback
};

/// What the session asks of the connection around it.
class SessionOutput {
public:
    virtual ~SessionOutput() = default;
    /// A protocol stanza (presence, iq): it goes at once.
    virtual void sendStanza(const Stanza& stanza) = 0;
    virtual void dropConnection(const std::string& why) = 0;
    /// kind names the event, so that a server repeating it cannot flood the log.
    virtual void log(std::string_view kind, const std::string& line) = 0;
    /// In the room or out of it.
    virtual void presenceChanged() = 0;
    /// A live line of another occupant; identity is what stays of them over nick changes.
    virtual void playerSaid(const std::string& nick, const std::string& identity,
                            const std::string& text) = 0;
    /// The room sent one of our messages back to us, so it and those before it are through.
    virtual void ownMessageReturned(const std::string& id) = 0;
    /// The room refused one of our messages.
    virtual void messageRefused(const std::string& id, const StanzaError& error) = 0;
};

class MucSession {
public:
    enum class State {
        Offline,  // no connection
        Online,   // logged in, not in the room
        Joining,  // asked to enter
        Joined,   // an occupant
    };

    MucSession(xmpp_ctx_t* ctx, SessionConfig config, SessionOutput& out);

    /// The connection is logged in as boundJid (with its resource); the session joins.
    void online(const std::string& boundJid, Millis now);
    void received(StanzaView stanza, Millis now);
    void offline();
    void tick(Millis now);
    /// The room told us (a refused message) that we are no occupant: we join again.
    void notInRoom(const std::string& why, Millis now);

    State state() const { return m_state; }
    /// In the room, its history over: what occupants say now is play.
    bool live() const { return m_state == State::Joined && m_live; }
    const std::string& nick() const { return m_nick; }
    const std::string& room() const { return m_config.room; }
    /// An id for a stanza of ours, never given twice in this run.
    std::string nextId(std::string_view kind);

private:
    struct Occupant {
        std::string identity;
    };

    void send(const Stanza& stanza) { m_out.sendStanza(stanza); }
    void log(std::string_view kind, const std::string& line) { m_out.log(kind, line); }
    void join(Millis now);
    void left(const std::string& why, Millis now);
    void presence(StanzaView p, Millis now);
    void selfAvailable(StanzaView p, StanzaView x, Millis now);
    void selfUnavailable(StanzaView x, Millis now);
    void presenceError(StanzaView p, Millis now);
    void message(StanzaView m);
    void iq(StanzaView iq, Millis now);
    void askForNick();
    void submitInstantRoom();
    void askWhetherStillThere();
    std::string occupantJid(std::string_view nick) const;
    std::string identityOf(std::string_view nick, StanzaView stanza) const;

    xmpp_ctx_t* m_ctx;
    SessionConfig m_config;
    SessionOutput& m_out;
    State m_state = State::Offline;
    std::string m_boundJid;
    std::string m_nick;       // ours in the room, or the one we ask for while joining
    std::string m_askedNick;  // the nick a change to asks for (our own, back from a fallback)
    std::string m_selfOccupantId;
    int m_nickAttempt = 0;
    bool m_live = false;
    std::map<std::string, Occupant, std::less<>> m_occupants;  // by nick
    unsigned long long m_nextId = 0;
    std::string m_pingId;
    std::string m_configId;
    hostcore::KeepAlive m_keepAlive;
    Millis m_joinSentAt{0};
    std::optional<Millis> m_rejoinAt;
    Millis m_nickRetryAt{0};
};

}  // namespace xmpp

#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "tools/hostcore/chat_host.h"
#include "tools/xmppbridge/muc_session.h"

// The chat host between the bot and one multi-user chat room: the session keeps the room, the
// core turns the occupants' lines into type-5 packets for the bot and the bot's posts into
// merged, paced messages. Free of sockets and clocks, like the session it drives.
namespace xmpp {

struct BridgeConfig {
    std::string botChannel;               // Windows-1251, 1 to 29 bytes
    std::string botAddress = "10.0.0.1";  // the address of the bot's own lines
    hostcore::Folding folding = hostcore::Folding::Words;
    Millis floodInterval{1000};
    std::size_t queueLimit = 50;  // held while out of the room
    Millis waitFirst{1000};       // a message the room bounced with "wait" goes again after this,
    Millis waitMax{30'000};       // doubled while it keeps bouncing
};

/// The connection and the log, as the bridge sees them.
class BridgeIo : public hostcore::BotLink, public hostcore::LogSink {
public:
    virtual void sendStanza(const Stanza& stanza) = 0;
    /// libstrophe has written everything it was given.
    virtual bool sendQueueEmpty() const = 0;
    virtual void dropConnection(const std::string& why) = 0;
};

class Bridge : private SessionOutput,
               private hostcore::MessageFormat,
               private hostcore::NetworkLink {
public:
    Bridge(xmpp_ctx_t* ctx, BridgeConfig config, SessionConfig session, BridgeIo& io);

    void xmppOnline(const std::string& boundJid, Millis now);
    void xmppStanza(StanzaView stanza, Millis now);
    void xmppOffline(Millis now);
    /// A datagram from the bot (the socket lets in no one else).
    void botDatagram(std::string_view datagram, Millis now);
    void tick(Millis now);
    /// libstrophe's queue is empty again: the next message may go.
    void pump(Millis now);

    const MucSession& session() const { return m_session; }
    /// The bot's posts waiting for the room, and those sent but not yet seen back.
    std::size_t waiting() const { return m_host.waiting(); }
    std::size_t inFlight() const { return m_inFlight.size(); }

private:
    struct Sent {
        std::string id;
        hostcore::Message message;
    };

    // SessionOutput
    void sendStanza(const Stanza& stanza) override { m_io.sendStanza(stanza); }
    void dropConnection(const std::string& why) override { m_io.dropConnection(why); }
    void log(std::string_view kind, const std::string& line) override;
    void presenceChanged() override { syncPresence(); }
    void playerSaid(const std::string& nick, const std::string& identity,
                    const std::string& text) override;
    void ownMessageReturned(const std::string& id) override;
    void messageRefused(const std::string& id, const StanzaError& error) override;
    // MessageFormat
    std::string show(std::string_view utf8, hostcore::PostKind kind) const override;
    hostcore::MessageRoom room(hostcore::PostKind kind) const override;
    // NetworkLink
    void writeProtocol(const std::string&) override {}  // our protocol goes to libstrophe at once
    void writeMessage(const hostcore::Message& message) override;
    bool ready() const override;

    void syncPresence();
    void putBackInFlight();

    xmpp_ctx_t* m_ctx;
    BridgeIo& m_io;
    MucSession m_session;
    hostcore::ChatHost m_host;
    std::deque<Sent> m_inFlight;  // written, not yet seen back from the room
    hostcore::Backoff m_wait;
    Millis m_holdUntil{0};  // the room asked us to wait
    bool m_subjectRefusalLogged = false;
    Millis m_now{0};
};

/// A post as a room shows it: [url]WORD[/url] as the word, and no control character that XML
/// cannot carry.
std::string xmppShow(std::string_view utf8);

}  // namespace xmpp

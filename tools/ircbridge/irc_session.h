#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/hostcore/pacing.h"
#include "tools/ircbridge/irc_message.h"

// The IRC client's side of one connection, driven by parsed lines and the clock and free of
// sockets: registration (with a SASL PLAIN login when asked), keeping the nick, joining and
// rejoining the channel, and noticing a server that has gone quiet.
namespace bridge {

using hostcore::Millis;

struct SessionConfig {
    std::string nick;
    std::string user;
    std::string realname;
    std::string channel;         // UTF-8, as on IRC
    std::string channelKey;      // empty: none
    std::string serverPassword;  // empty: no PASS
    std::string account;         // empty: no SASL login
    std::string accountPassword;
    Millis pingAfter{90'000};    // silence before we ask whether the server is still there
    Millis pingTimeout{60'000};  // and how long it may take to answer, or to welcome us
    Millis rejoinDelay{5'000};   // after a KICK or a refused JOIN
    Millis nickRetry{60'000};    // asking for our own nick back while on a fallback
};

/// What the session asks of the connection around it.
class SessionOutput {
public:
    virtual ~SessionOutput() = default;
    /// A protocol line (without CR LF); it goes out ahead of the channel text. A line with a
    /// key replaces a waiting one of the same key.
    virtual void sendProtocol(const std::string& line, std::string_view key) = 0;
    virtual void dropConnection(const std::string& why) = 0;
    /// kind names the event, so that a server repeating it cannot flood the log.
    virtual void log(std::string_view kind, const std::string& line) = 0;
    virtual void joined() = 0;
    /// Out of the channel (kicked, parted); a join follows later.
    virtual void left() = 0;
    /// A line said in the channel, CTCP ACTION as its text.
    virtual void channelMessage(const irc::Source& from, const std::string& text) = 0;
};

class IrcSession {
public:
    enum class State { Offline, Registering, Registered, Joined };

    IrcSession(SessionConfig config, SessionOutput& out);

    void connected(Millis now);
    void received(const irc::Message& m, Millis now);
    void disconnected();
    void tick(Millis now);

    State state() const { return m_state; }
    const std::string& nick() const { return m_nick; }
    const std::string& channel() const { return m_config.channel; }
    /// Our nick!user@host as others see it; a generous guess until the server has shown it.
    std::string ownPrefix() const;
    /// The longest topic the server keeps (its TOPICLEN), when it said.
    std::optional<std::size_t> topicLength() const { return m_topicLength; }

private:
    // A login this session started, step by step; only Challenged may be answered, once.
    enum class Sasl { Off, Listing, Requested, Challenged, Answered, Over };

    void send(const std::string& command, const std::vector<std::string>& params = {},
              std::string_view key = {});
    void log(std::string_view kind, const std::string& line) { m_out.log(kind, line); }
    void registered(const irc::Message& m);
    void handleCap(const irc::Message& m);
    void endCap();
    void sendCredentials();
    void join();
    void leftChannel(Millis now, const std::string& why);
    void nickInUse(const irc::Message& m);
    void privmsg(const irc::Message& m);
    void nickChange(const irc::Message& m);
    void isupport(const irc::Message& m);
    void authenticate(const irc::Message& m);
    void saslOver(const irc::Message& m, bool success);
    void logOnce(const std::string& key, const std::string& line);

    SessionConfig m_config;
    SessionOutput& m_out;
    State m_state = State::Offline;
    std::string m_nick;
    std::string m_prefix;  // as the server showed it; empty until then
    int m_nickAttempt = 0;
    bool m_capOpen = false;
    Sasl m_sasl = Sasl::Off;
    std::string m_capList;
    std::optional<std::size_t> m_topicLength;
    Millis m_connectedAt{0};
    hostcore::KeepAlive m_keepAlive;
    std::optional<Millis> m_rejoinAt;
    Millis m_nickRetryAt{0};
    std::set<std::string> m_logged;  // refusals already reported on this connection
};

}  // namespace bridge

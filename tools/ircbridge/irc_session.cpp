/*
 * Turns parsed server lines and clock ticks into outgoing protocol lines and calls on
 * SessionOutput, with no socket of its own. connected() resets all per-connection state and starts
 * registration; received() dispatches each line by command; tick() enforces the welcome timeout
 * and keep-alive and fires the delayed rejoin and nick recovery; disconnected() makes tick() do
 * nothing. The connection state moves Offline, Registering, Registered, Joined, and falls back to
 * Registered on leaving the channel. A SASL login moves Listing, Requested, Challenged, Answered,
 * Over, and endCap() closes capability negotiation at most once per connection.
 */
#include "tools/ircbridge/irc_session.h"

#include <charconv>
#include <utility>

namespace bridge {

namespace {

// Encodes three bytes into four characters at a time and pads one or two leftover bytes with '=';
// for example "ab" (0x61 0x62) gives n = 0x616200, indices 24, 22, 8, and so "YWI=". An empty
// input gives an empty string.
std::string base64(std::string_view in) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Only whole triples are taken here, so 0, 1 or 2 bytes are left for the padding cases below.
    for (; i + 2 < in.size(); i += 3) {
        // The unsigned char casts keep bytes of 0x80 and above from sign-extending into the higher
        // bits.
        const auto n = (static_cast<unsigned char>(in[i]) << 16) |
                       (static_cast<unsigned char>(in[i + 1]) << 8) |
                       static_cast<unsigned char>(in[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    if (i + 1 == in.size()) {
        const auto n = static_cast<unsigned char>(in[i]) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        const auto n = (static_cast<unsigned char>(in[i]) << 16) |
                       (static_cast<unsigned char>(in[i + 1]) << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// The capability list offers SASL with the PLAIN mechanism (or names no mechanisms).
bool offersPlain(const std::string& caps) {
    // Splits on spaces, and the first token that is "sasl" or starts with "sasl=" decides.
    // "sasl=EXTERNAL,PLAIN" is wrapped as ",EXTERNAL,PLAIN," so that only a whole ",PLAIN," entry
    // matches.
    std::size_t at = 0;
    while (at < caps.size()) {
        std::size_t end = caps.find(' ', at);
        if (end == std::string::npos) {
            end = caps.size();
        }
        const std::string cap = caps.substr(at, end - at);
        if (cap == "sasl") {
            return true;
        }
        if (cap.rfind("sasl=", 0) == 0) {
            const std::string mechanisms = "," + cap.substr(5) + ",";
            return mechanisms.find(",PLAIN,") != std::string::npos;
        }
        // After the last token end is caps.size(), so at passes the end and the loop stops.
        at = end + 1;
    }
    return false;
}

// The longest PING token answered whole: "PONG :" and the token fill one 510-byte line.
constexpr std::size_t kLongestPongToken = 510 - 6;

// A prefix that names a user (nick!user@host) rather than a server.
bool fromUser(const irc::Message& m) {
    // A server name has neither '!' nor '@'; an empty prefix does not count as a user.
    return m.prefix.find_first_of("!@") != std::string::npos;
}

}  // namespace

// m_nick and m_keepAlive read m_config after it has been moved in, which works because m_config is
// declared before them.
IrcSession::IrcSession(SessionConfig config, SessionOutput& out)
    : m_config(std::move(config)),
      m_out(out),
      m_nick(m_config.nick),
      m_keepAlive(m_config.pingAfter, m_config.pingTimeout) {}

std::string IrcSession::ownPrefix() const {
    if (!m_prefix.empty()) {
        return m_prefix;
    }
    // The longest user and host that common servers give.
    return m_nick + "!~" + m_config.user.substr(0, 10) + "@" + std::string(63, 'h');
}

void IrcSession::send(const std::string& command, const std::vector<std::string>& params,
                      std::string_view key) {
    m_out.sendProtocol(irc::build(command, params), key);
}

// Every per-connection value is reset here, so nothing learned from an earlier server (cloak,
// TOPICLEN, nick fallback, logged refusals) carries over. heard(now) starts the silence count at
// the moment of connecting.
void IrcSession::connected(Millis now) {
    m_state = State::Registering;
    m_nick = m_config.nick;
    m_prefix.clear();
    m_nickAttempt = 0;
    m_capOpen = false;
    m_sasl = Sasl::Off;
    m_capList.clear();
    m_topicLength.reset();
    m_connectedAt = now;
    m_keepAlive.heard(now);
    m_rejoinAt.reset();
    m_logged.clear();
    // PASS must come before NICK and USER to count.
    if (!m_config.serverPassword.empty()) {
        send("PASS", {m_config.serverPassword});
    }
    // CAP LS is sent before NICK and USER so that the server holds registration until CAP END.
    // m_capOpen is set only on this path, so endCap() sends nothing when no login was asked for.
    if (!m_config.account.empty()) {
        m_capOpen = true;
        m_sasl = Sasl::Listing;
        send("CAP", {"LS", "302"});
    }
    send("NICK", {m_nick}, "NICK");
    send("USER", {m_config.user, "0", "*", m_config.realname});
}

void IrcSession::disconnected() {
    // m_nick and m_prefix are kept until the next connected().
    m_state = State::Offline;
    m_sasl = Sasl::Off;
    m_keepAlive.stop();
    m_rejoinAt.reset();
}

void IrcSession::received(const irc::Message& m, Millis now) {
    // Any line at all counts as a sign of life for the keep-alive.
    m_keepAlive.heard(now);
    const std::string& c = m.command;
    if (c == "PING") {
        // Servers send one short token; a longer one is cut, so the answer is one line.
        const std::string token = m.param(0).substr(0, kLongestPongToken);
        if (!token.empty()) {
            send("PONG", {token}, "PONG");
        }
    } else if (c == "CAP") {
        handleCap(m);
    } else if (c == "AUTHENTICATE") {
        authenticate(m);
    } else if (c == "900") {
        log(c, "logged in to the network's services as " + m.param(2));
    } else if (c == "903" || c == "907") {
        saslOver(m, true);
    } else if (c == "902" || c == "904" || c == "905" || c == "906") {
        saslOver(m, false);
    } else if (c == "421" && m.param(1) == "CAP") {
        if (m_sasl == Sasl::Listing) {
            log("cap",
                "the server does not negotiate capabilities, so no SASL login; going on "
                "without logging in as " +
                    m_config.account);
            m_capOpen = false;
            m_sasl = Sasl::Over;
        }
    } else if (c == "001") {
        // Only the first 001 of a connection registers us.
        if (m_state == State::Registering) {
            registered(m);
        }
    } else if (c == "005") {
        isupport(m);
    } else if (c == "396") {
        // The server now shows us with another host (a cloak).
        const auto at = m_prefix.find('@');
        if (at != std::string::npos && !m.param(1).empty()) {
            m_prefix = m_prefix.substr(0, at + 1) + m.param(1);
        }
    } else if ((c == "433" || c == "432" || c == "436" || c == "437") &&
               m_state == State::Registering) {
        nickInUse(m);
    } else if (c == "NICK") {
        nickChange(m);
    } else if (c == "QUIT") {
        const irc::Source from = irc::splitPrefix(m.prefix);
        // When the holder of our configured nick quits while we are on a fallback, it is asked for
        // at once rather than at the next nickRetry.
        if (irc::sameName(from.nick, m_config.nick) && !irc::sameName(m_nick, m_config.nick) &&
            m_state != State::Registering) {
            send("NICK", {m_config.nick}, "NICK");
        }
    } else if (c == "JOIN") {
        const irc::Source from = irc::splitPrefix(m.prefix);
        // Only our own join of the configured channel counts, and only once registered. The echo's
        // prefix gives our real user@host, and m_logged is cleared so that refusals are reported
        // afresh for this stay in the channel.
        if (irc::sameName(from.nick, m_nick) && irc::sameName(m.param(0), m_config.channel) &&
            m_state == State::Registered) {
            if (!from.user.empty() && !from.host.empty()) {
                m_prefix = m.prefix;
            }
            m_state = State::Joined;
            m_rejoinAt.reset();
            m_logged.clear();
            log("joined", "joined " + m_config.channel + " as " + m_nick);
            m_out.joined();
        }
    } else if (c == "KICK") {
        if (m_state == State::Joined && irc::sameName(m.param(0), m_config.channel) &&
            irc::sameName(m.param(1), m_nick)) {
            leftChannel(now, "kicked from " + m_config.channel + " by " +
                                 irc::splitPrefix(m.prefix).nick + " (" + m.param(2) + ")");
        }
    } else if (c == "PART") {
        if (m_state == State::Joined && irc::sameName(m.param(0), m_config.channel) &&
            irc::sameName(irc::splitPrefix(m.prefix).nick, m_nick)) {
            leftChannel(now, "removed from " + m_config.channel);
        }
    } else if (c == "PRIVMSG") {
        privmsg(m);
    } else if (c == "403" || c == "405" || c == "471" || c == "473" || c == "474" || c == "475" ||
               c == "477") {
        // The !m_rejoinAt test means a refusal repeated before the rejoin fires schedules only one
        // retry.
        if (irc::sameName(m.param(1), m_config.channel) && m_state == State::Registered &&
            !m_rejoinAt) {
            leftChannel(now, "cannot join " + m_config.channel + ": " + m.last());
        }
    } else if (c == "482" || c == "442") {
        logOnce(c, "cannot set the topic of " + m_config.channel + ": " + m.last() +
                       " (the game goes on)");
    } else if (c == "404") {
        logOnce(c, "cannot post in " + m_config.channel + ": " + m.last());
    } else if (c == "464" || c == "465") {
        log(c, "the server refused us: " + m.last());
    } else if (c == "ERROR") {
        log(c, "the server closes the link: " + m.param(0));
    }
}

void IrcSession::nickChange(const irc::Message& m) {
    const irc::Source from = irc::splitPrefix(m.prefix);
    const std::string to = m.param(0);
    if (to.empty()) {
        return;
    }
    // A rename of ourselves keeps the !user@host part of m_prefix, for example "bot_!~u@h" renamed
    // to bot becomes "bot!~u@h".
    if (irc::sameName(from.nick, m_nick)) {
        m_nick = to;
        if (const auto bang = m_prefix.find('!'); bang != std::string::npos) {
            m_prefix = m_nick + m_prefix.substr(bang);
        }
        log("rename",
            (irc::sameName(m_nick, m_config.nick) ? "took back the nick " : "now known as ") +
                m_nick);
    } else if (irc::sameName(from.nick, m_config.nick) && !irc::sameName(m_nick, m_config.nick) &&
               m_state != State::Registering) {
        // Our nick is free again. However often its holder flips it, one attempt waits.
        send("NICK", {m_config.nick}, "NICK");
    }
}

void IrcSession::isupport(const irc::Message& m) {
    // Starts at 1 and stops before the last parameter, skipping our nick and the trailing text.
    // "TOPICLEN=307" gives 307. An empty, non-numeric, partly numeric or zero value leaves any
    // earlier value as it was.
    for (std::size_t i = 1; i + 1 < m.params.size(); ++i) {
        const std::string& token = m.params[i];
        if (token.rfind("TOPICLEN=", 0) == 0) {
            std::size_t n = 0;
            const char* first = token.data() + 9;
            const char* last = token.data() + token.size();
            const auto [ptr, ec] = std::from_chars(first, last, n);
            if (ec == std::errc{} && ptr == last && n > 0) {
                m_topicLength = n;
            }
        }
    }
}

void IrcSession::logOnce(const std::string& key, const std::string& line) {
    // insert() reports false for a key already in the set, so each key is logged once until
    // connected() or a join clears m_logged.
    if (m_logged.insert(key).second) {
        log(key, line);
    }
}

void IrcSession::handleCap(const irc::Message& m) {
    const std::string sub = m.param(1);
    if (sub == "LS" && m_sasl == Sasl::Listing) {
        // A CAP LS reply with more lines to come has '*' before the capability text, making four
        // parameters; the final line has three (nick, LS, list).
        const bool more = m.params.size() >= 4 && m.param(2) == "*";
        // The collected list stops growing at 8192 bytes, but the decision still waits for the
        // final line.
        if (m_capList.size() < 8192) {
            m_capList += (m_capList.empty() ? "" : " ") + m.last();
        }
        if (more) {
            return;
        }
        if (offersPlain(m_capList)) {
            m_sasl = Sasl::Requested;
            send("CAP", {"REQ", "sasl"});
        } else {
            log("cap", "the server offers no SASL PLAIN login; going on without logging in as " +
                           m_config.account);
            m_sasl = Sasl::Over;
            endCap();
        }
    } else if (sub == "ACK" && m_sasl == Sasl::Requested) {
        m_sasl = Sasl::Challenged;
        send("AUTHENTICATE", {"PLAIN"});
    } else if (sub == "NAK" && m_sasl == Sasl::Requested) {
        log("cap", "the server refused SASL; going on without logging in as " + m_config.account);
        m_sasl = Sasl::Over;
        endCap();
    }
}

void IrcSession::authenticate(const irc::Message& m) {
    // Only the server's challenge to a login we started is answered, and only once: whoever
    // else asks (a user such as NickServ, or the server again) never gets the password.
    if (m_sasl != Sasl::Challenged || fromUser(m) || m.param(0) != "+") {
        return;
    }
    m_sasl = Sasl::Answered;
    sendCredentials();
}

void IrcSession::saslOver(const irc::Message& m, bool success) {
    // Only a login in progress is ended, so a repeated or unasked-for numeric after Over changes
    // nothing.
    if (m_sasl != Sasl::Requested && m_sasl != Sasl::Challenged && m_sasl != Sasl::Answered) {
        return;
    }
    m_sasl = Sasl::Over;
    if (!success) {
        log("sasl", "the SASL login as " + m_config.account + " failed (" + m.last() +
                        "); going on without logging in");
    }
    endCap();
}

void IrcSession::sendCredentials() {
    const std::string& a = m_config.account;
    // The PLAIN message is authorization id, NUL, login id, NUL, password, with the account used
    // as both ids. The encoding is never empty, because the two NULs alone give four characters.
    const std::string encoded = base64(a + '\0' + a + '\0' + m_config.accountPassword);
    // Sent in chunks of 400 characters. When the length is an exact multiple of 400, a lone "+"
    // marks the end: 800 characters go as two chunks and "+", while 401 go as 400 and 1 with no
    // "+".
    for (std::size_t at = 0; at < encoded.size(); at += 400) {
        send("AUTHENTICATE", {encoded.substr(at, 400)});
    }
    if (encoded.size() % 400 == 0) {
        send("AUTHENTICATE", {"+"});
    }
}

void IrcSession::endCap() {
    if (m_capOpen) {
        m_capOpen = false;
        send("CAP", {"END"});
    }
}

void IrcSession::registered(const irc::Message& m) {
    // 001 ends negotiation, whether or not a login finished.
    m_capOpen = false;
    m_sasl = Sasl::Over;
    m_state = State::Registered;
    // The server may grant a different nick than the one we asked for, and that one is adopted.
    if (!m.param(0).empty() && m.param(0) != "*") {
        m_nick = m.param(0);
    }
    // The welcome text commonly ends with our nick!user@host. The last word is taken only if it
    // has both '!' and '@'; for example "Welcome to the Net bot!~u@host" gives "bot!~u@host".
    const std::string last = m.last();
    const auto space = last.rfind(' ');
    const std::string mask = space == std::string::npos ? last : last.substr(space + 1);
    if (mask.find('!') != std::string::npos && mask.find('@') != std::string::npos) {
        m_prefix = mask;
    }
    log("registered", "registered as " + m_nick);
    // lastHeard() is the time of this 001, since received() called heard(now) first.
    m_nickRetryAt = m_keepAlive.lastHeard() + m_config.nickRetry;
    join();
}

void IrcSession::nickInUse(const irc::Message& m) {
    // The count runs from the start of the connection. With nick "wordbot", attempts 1 and 2 try
    // "wordbot_" and "wordbot__", and attempt 3 tries "wordbo3".
    ++m_nickAttempt;
    const std::string& base = m_config.nick;
    if (m_nickAttempt <= 2) {
        m_nick = base + std::string(static_cast<std::size_t>(m_nickAttempt), '_');
    } else {
        m_nick = base.substr(0, 6) + std::to_string(m_nickAttempt);
    }
    log("nick-taken", "the nick " + m.param(1) + " is taken (" + m.last() + "); trying " + m_nick);
    send("NICK", {m_nick}, "NICK");
}

void IrcSession::join() {
    if (m_config.channelKey.empty()) {
        send("JOIN", {m_config.channel}, "JOIN");
    } else {
        send("JOIN", {m_config.channel, m_config.channelKey}, "JOIN");
    }
}

void IrcSession::leftChannel(Millis now, const std::string& why) {
    // Back to Registered so that tick() performs the delayed rejoin.
    m_state = State::Registered;
    m_rejoinAt = now + m_config.rejoinDelay;
    log("left", why + "; joining again in " + hostcore::formatSeconds(m_config.rejoinDelay));
    m_out.left();
}

void IrcSession::privmsg(const irc::Message& m) {
    // Only lines to the configured channel with a text parameter are passed on; private messages
    // are dropped.
    if (!irc::sameName(m.param(0), m_config.channel) || m.params.size() < 2) {
        return;
    }
    // A line must say who wrote it; and our own lines reach the bot by the echo alone.
    const irc::Source from = irc::splitPrefix(m.prefix);
    if (from.nick.empty() || irc::sameName(from.nick, m_nick)) {
        return;
    }
    std::string text = m.last();
    if (!text.empty() && text.front() == '\x01') {
        static const std::string kAction =
            "\x01"
            "ACTION ";
        if (text.rfind(kAction, 0) != 0) {
            return;  // other CTCP asks things of clients, not of the game
        }
        // "\x01ACTION waves\x01" becomes "waves"; a missing closing 0x01 is tolerated.
        text = text.substr(kAction.size());
        if (!text.empty() && text.back() == '\x01') {
            text.pop_back();
        }
    }
    m_out.channelMessage(from, text);
}

void IrcSession::tick(Millis now) {
    if (m_state == State::Offline) {
        return;
    }
    // The wait for a welcome reuses pingTimeout, counted from connected().
    if (m_state == State::Registering && now - m_connectedAt >= m_config.pingTimeout) {
        m_out.dropConnection("no welcome from the server within " +
                             hostcore::formatSeconds(m_config.pingTimeout) + " of connecting");
        return;
    }
    switch (m_keepAlive.step(now)) {
        case hostcore::KeepAlive::Step::GiveUp:
            m_out.dropConnection(m_keepAlive.silence());
            return;
        case hostcore::KeepAlive::Step::Wait:
            break;
        case hostcore::KeepAlive::Step::Ask:
            // The "PING" key lets a new ask replace one still waiting to go out.
            send("PING", {"keepalive"}, "PING");
            break;
    }
    if (m_state == State::Registered && m_rejoinAt && now >= *m_rejoinAt) {
        m_rejoinAt.reset();
        join();
    }
    // While on a fallback nick, the configured nick is asked for again every nickRetry, but never
    // during registration, where nickInUse() drives the choice.
    if (m_state != State::Registering && !irc::sameName(m_nick, m_config.nick) &&
        now >= m_nickRetryAt) {
        m_nickRetryAt = now + m_config.nickRetry;
        send("NICK", {m_config.nick}, "NICK");
    }
}

}  // namespace bridge

#include "tools/ircbridge/irc_session.h"

#include <utility>

namespace bridge {

namespace {

std::string base64(std::string_view in) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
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
        at = end + 1;
    }
    return false;
}

}  // namespace

IrcSession::IrcSession(SessionConfig config, SessionOutput& out)
    : m_config(std::move(config)), m_out(out), m_nick(m_config.nick) {}

std::string IrcSession::ownPrefix() const {
    if (!m_prefix.empty()) {
        return m_prefix;
    }
    // The longest user and host that common servers give.
    return m_nick + "!~" + m_config.user.substr(0, 10) + "@" + std::string(63, 'h');
}

void IrcSession::send(const std::string& command, const std::vector<std::string>& params) {
    m_out.sendProtocol(irc::build(command, params));
}

void IrcSession::connected(Millis now) {
    m_state = State::Registering;
    m_nick = m_config.nick;
    m_prefix.clear();
    m_nickAttempt = 0;
    m_capOpen = false;
    m_capList.clear();
    m_lastHeard = now;
    m_pingSentAt.reset();
    m_rejoinAt.reset();
    m_logged.clear();
    if (!m_config.serverPassword.empty()) {
        send("PASS", {m_config.serverPassword});
    }
    if (!m_config.account.empty()) {
        m_capOpen = true;
        send("CAP", {"LS", "302"});
    }
    send("NICK", {m_nick});
    send("USER", {m_config.user, "0", "*", m_config.realname});
}

void IrcSession::disconnected() {
    m_state = State::Offline;
    m_pingSentAt.reset();
    m_rejoinAt.reset();
}

void IrcSession::received(const irc::Message& m, Millis now) {
    m_lastHeard = now;
    m_pingSentAt.reset();
    const std::string& c = m.command;
    if (c == "PING") {
        send("PONG", m.params);
    } else if (c == "CAP") {
        handleCap(m);
    } else if (c == "AUTHENTICATE") {
        if (m.param(0) == "+") {
            sendCredentials();
        }
    } else if (c == "900") {
        m_out.log("logged in to the network's services as " + m.param(2));
    } else if (c == "903" || c == "907") {
        endCap();
    } else if (c == "902" || c == "904" || c == "905" || c == "906") {
        m_out.log("the SASL login as " + m_config.account + " failed (" + m.last() +
                  "); going on without logging in");
        endCap();
    } else if (c == "421" && m.param(1) == "CAP") {
        m_out.log(
            "the server does not negotiate capabilities, so no SASL login; going on "
            "without logging in as " +
            m_config.account);
        m_capOpen = false;
    } else if (c == "001") {
        registered(m);
    } else if ((c == "433" || c == "432" || c == "436" || c == "437") &&
               m_state == State::Registering) {
        nickInUse(m);
    } else if (c == "NICK") {
        const irc::Source from = irc::splitPrefix(m.prefix);
        if (m.param(0).empty()) {
            return;
        }
        if (irc::sameName(from.nick, m_nick)) {
            m_nick = m.param(0);
            if (const auto bang = m_prefix.find('!'); bang != std::string::npos) {
                m_prefix = m_nick + m_prefix.substr(bang);
            }
            m_out.log(
                (irc::sameName(m_nick, m_config.nick) ? "took back the nick " : "now known as ") +
                m_nick);
        } else if (irc::sameName(from.nick, m_config.nick) &&
                   !irc::sameName(m_nick, m_config.nick)) {
            send("NICK", {m_config.nick});
        }
    } else if (c == "QUIT") {
        const irc::Source from = irc::splitPrefix(m.prefix);
        if (irc::sameName(from.nick, m_config.nick) && !irc::sameName(m_nick, m_config.nick)) {
            send("NICK", {m_config.nick});
        }
    } else if (c == "JOIN") {
        const irc::Source from = irc::splitPrefix(m.prefix);
        if (irc::sameName(from.nick, m_nick) && irc::sameName(m.param(0), m_config.channel) &&
            m_state != State::Joined) {
            if (!from.user.empty() && !from.host.empty()) {
                m_prefix = m.prefix;
            }
            m_state = State::Joined;
            m_logged.clear();
            m_out.log("joined " + m_config.channel + " as " + m_nick);
            m_out.joined();
        }
    } else if (c == "KICK") {
        if (irc::sameName(m.param(0), m_config.channel) && irc::sameName(m.param(1), m_nick)) {
            leftChannel(now, "kicked from " + m_config.channel + " by " +
                                 irc::splitPrefix(m.prefix).nick + " (" + m.param(2) + ")");
        }
    } else if (c == "PART") {
        if (irc::sameName(m.param(0), m_config.channel) &&
            irc::sameName(irc::splitPrefix(m.prefix).nick, m_nick)) {
            leftChannel(now, "removed from " + m_config.channel);
        }
    } else if (c == "PRIVMSG") {
        privmsg(m);
    } else if (c == "403" || c == "405" || c == "471" || c == "473" || c == "474" || c == "475" ||
               c == "477") {
        if (irc::sameName(m.param(1), m_config.channel) && m_state == State::Registered) {
            leftChannel(now, "cannot join " + m_config.channel + ": " + m.last());
        }
    } else if (c == "482" || c == "442") {
        logOnce(c, "cannot set the topic of " + m_config.channel + ": " + m.last() +
                       " (the game goes on)");
    } else if (c == "404") {
        logOnce(c, "cannot post in " + m_config.channel + ": " + m.last());
    } else if (c == "464" || c == "465") {
        m_out.log("the server refused us: " + m.last());
    } else if (c == "ERROR") {
        m_out.log("the server closes the link: " + m.param(0));
    }
}

void IrcSession::logOnce(const std::string& key, const std::string& line) {
    if (m_logged.insert(key).second) {
        m_out.log(line);
    }
}

void IrcSession::handleCap(const irc::Message& m) {
    const std::string sub = m.param(1);
    if (sub == "LS") {
        const bool more = m.params.size() >= 4 && m.param(2) == "*";
        m_capList += (m_capList.empty() ? "" : " ") + m.last();
        if (more) {
            return;
        }
        if (offersPlain(m_capList)) {
            send("CAP", {"REQ", "sasl"});
        } else {
            m_out.log("the server offers no SASL PLAIN login; going on without logging in as " +
                      m_config.account);
            endCap();
        }
    } else if (sub == "ACK") {
        send("AUTHENTICATE", {"PLAIN"});
    } else if (sub == "NAK") {
        m_out.log("the server refused SASL; going on without logging in as " + m_config.account);
        endCap();
    }
}

void IrcSession::sendCredentials() {
    const std::string& a = m_config.account;
    const std::string encoded = base64(a + '\0' + a + '\0' + m_config.accountPassword);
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
    m_capOpen = false;
    m_state = State::Registered;
    if (!m.param(0).empty() && m.param(0) != "*") {
        m_nick = m.param(0);
    }
    const std::string last = m.last();
    const auto space = last.rfind(' ');
    const std::string mask = space == std::string::npos ? last : last.substr(space + 1);
    if (mask.find('!') != std::string::npos && mask.find('@') != std::string::npos) {
        m_prefix = mask;
    }
    m_out.log("registered as " + m_nick);
    m_nickRetryAt = m_lastHeard + m_config.nickRetry;
    join();
}

void IrcSession::nickInUse(const irc::Message& m) {
    ++m_nickAttempt;
    const std::string& base = m_config.nick;
    if (m_nickAttempt <= 2) {
        m_nick = base + std::string(static_cast<std::size_t>(m_nickAttempt), '_');
    } else {
        m_nick = base.substr(0, 6) + std::to_string(m_nickAttempt);
    }
    m_out.log("the nick " + m.param(1) + " is taken (" + m.last() + "); trying " + m_nick);
    send("NICK", {m_nick});
}

void IrcSession::join() {
    if (m_config.channelKey.empty()) {
        send("JOIN", {m_config.channel});
    } else {
        send("JOIN", {m_config.channel, m_config.channelKey});
    }
}

void IrcSession::leftChannel(Millis now, const std::string& why) {
    m_state = State::Registered;
    m_rejoinAt = now + m_config.rejoinDelay;
    m_out.log(why + "; joining again in " + formatSeconds(m_config.rejoinDelay));
}

void IrcSession::privmsg(const irc::Message& m) {
    if (!irc::sameName(m.param(0), m_config.channel) || m.params.size() < 2) {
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
        text = text.substr(kAction.size());
        if (!text.empty() && text.back() == '\x01') {
            text.pop_back();
        }
    }
    m_out.channelMessage(irc::splitPrefix(m.prefix), text);
}

void IrcSession::tick(Millis now) {
    if (m_state == State::Offline) {
        return;
    }
    if (m_pingSentAt) {
        if (now - *m_pingSentAt >= m_config.pingTimeout) {
            m_pingSentAt.reset();
            m_out.dropConnection("the server has not answered for " +
                                 formatSeconds(m_config.pingAfter + m_config.pingTimeout));
            return;
        }
    } else if (now - m_lastHeard >= m_config.pingAfter) {
        m_pingSentAt = now;
        send("PING", {"keepalive"});
    }
    if (m_state == State::Registered && m_rejoinAt && now >= *m_rejoinAt) {
        m_rejoinAt.reset();
        join();
    }
    if (m_state != State::Registering && !irc::sameName(m_nick, m_config.nick) &&
        now >= m_nickRetryAt) {
        m_nickRetryAt = now + m_config.nickRetry;
        send("NICK", {m_config.nick});
    }
}

}  // namespace bridge

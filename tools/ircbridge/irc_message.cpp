/*
 * Reads and writes IRC protocol lines. Incoming bytes pass through LineSplitter, which keeps a
 * partial line across reads. parse then splits each line into prefix, upper-cased command and
 * parameters, and splitPrefix breaks a prefix into nick, user and host. Outgoing lines are
 * assembled by build and masked by redacted before they are logged. sameName compares names under
 * the case folding IRC servers use.
 */
#include "tools/ircbridge/irc_message.h"

#include <algorithm>

namespace irc {

std::ostream& operator<<(std::ostream& os, const Message& m) {
    os << "{prefix=\"" << m.prefix << "\" command=\"" << m.command << "\" params=[";
    for (std::size_t i = 0; i < m.params.size(); ++i) {
        os << (i ? ", \"" : "\"") << m.params[i] << '"';
    }
    return os << "]}";
}

namespace {

void skipSpaces(std::string_view& s) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
}

// Returns the text up to the next space and leaves that space in s for skipSpaces to remove.
std::string_view word(std::string_view& s) {
    const auto end = s.find(' ');
    const std::string_view w = s.substr(0, end);
    s.remove_prefix(end == std::string_view::npos ? s.size() : end);
    return w;
}

char fold(char c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<char>(c - 'A' + 'a');
    }
    switch (c) {
        case '[':
            return '{';
        case ']':
            return '}';
        case '\\':
            return '|';
        case '~':
            return '^';
        default:
            return c;
    }
}

}  // namespace

std::optional<Message> parse(std::string_view s) {
    Message m;
    skipSpaces(s);
    // Message tags after '@' are skipped as one word.
    if (!s.empty() && s.front() == '@') {
        word(s);
        skipSpaces(s);
    }
    if (!s.empty() && s.front() == ':') {
        s.remove_prefix(1);
        m.prefix = word(s);
        skipSpaces(s);
    }
    // A command is a word of letters or a three-digit numeric; anything else is no line.
    const std::string_view command = word(s);
    if (command.empty() || !std::all_of(command.begin(), command.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        })) {
        return std::nullopt;
    }
    for (const char c : command) {
        m.command += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // A parameter starting with ':' takes the rest of the line, spaces included. For example,
    // ":n!u@h PRIVMSG #c :hi there" gives prefix "n!u@h", command PRIVMSG, and parameters "#c" and
    // "hi there".
    for (;;) {
        skipSpaces(s);
        if (s.empty()) {
            break;
        }
        if (s.front() == ':') {
            m.params.emplace_back(s.substr(1));
            break;
        }
        m.params.emplace_back(word(s));
    }
    return m;
}

Source splitPrefix(std::string_view prefix) {
    Source out;
    // The host is split off at the first '@' before the user at '!', so "n!u@h" gives n, u and h.
    // A server name with neither character stays whole as the nick.
    const auto at = prefix.find('@');
    if (at != std::string_view::npos) {
        out.host = prefix.substr(at + 1);
        prefix = prefix.substr(0, at);
    }
    const auto bang = prefix.find('!');
    if (bang != std::string_view::npos) {
        out.user = prefix.substr(bang + 1);
        prefix = prefix.substr(0, bang);
    }
    out.nick = prefix;
    return out;
}

std::vector<std::string> LineSplitter::feed(std::string_view bytes) {
    std::vector<std::string> lines;
    for (const char c : bytes) {
        // CR is dropped wherever it appears and LF ends a line, so both CR LF and a bare LF work.
        // Bytes after the last LF stay pending for the next feed.
        if (c == '\n') {
            lines.push_back(std::move(m_pending));
            m_pending.clear();
        } else if (c != '\r') {
            m_pending += c;
        }
    }
    return lines;
}

std::string build(std::string_view command, const std::vector<std::string>& params) {
    std::string out(command);
    for (std::size_t i = 0; i < params.size(); ++i) {
        const std::string& p = params[i];
        const bool last = i + 1 == params.size();
        out += ' ';
        // Only the last parameter may hold spaces, so it gets ':' when it is empty, starts with
        // ':' or contains a space. For example, PRIVMSG with "#c" and "hi there" gives "PRIVMSG #c
        // :hi there".
        if (last && (p.empty() || p.front() == ':' || p.find(' ') != std::string::npos)) {
            out += ':';
        }
        out += p;
    }
    // CR, LF and NUL are removed from the whole line, so no parameter can end it early or start a
    // second line.
    std::erase_if(out, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return out;
}

std::string redacted(const std::string& line) {
    const auto m = parse(line);
    if (!m) {
        return line;
    }
    // AUTHENTICATE PLAIN and the "+" continuation are logged as they are. Any other AUTHENTICATE
    // argument carries the credentials and is masked, as PASS is.
    if (m->command == "PASS" ||
        (m->command == "AUTHENTICATE" && m->param(0) != "PLAIN" && m->param(0) != "+")) {
        return m->command + " ****";
    }
    // The second JOIN parameter is the channel key.
    if (m->command == "JOIN" && m->params.size() >= 2) {
        return "JOIN " + m->params[0] + " ****";
    }
    return line;
}

bool sameName(std::string_view a, std::string_view b) {
    // Folding keeps the length, so names of different sizes never match.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace irc

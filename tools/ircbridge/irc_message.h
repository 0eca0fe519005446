#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// IRC lines as bytes: parsing what the server sends and building what we send. No socket,
// clock or encoding here; IRC text is taken as it comes (UTF-8 on the networks we meet).
namespace irc {

struct Message {
    std::string prefix;               // without the leading ':'; empty when the line had none
    std::string command;              // upper-cased; a numeric stays its three digits
    std::vector<std::string> params;  // the trailing one, if any, is the last

    /// The parameter at i, or empty when there are fewer.
    std::string param(std::size_t i) const { return i < params.size() ? params[i] : std::string(); }
    /// The last parameter (a numeric's text), or empty when there is none.
    std::string last() const { return params.empty() ? std::string() : params.back(); }

    bool operator==(const Message&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Message& m);

/// One line without its line end. Tags are skipped. nullopt for a line with no command, or
/// one whose command is not a word of letters or digits.
std::optional<Message> parse(std::string_view line);

/// `nick[!user][@host]`.
struct Source {
    std::string nick;
    std::string user;
    std::string host;

    bool operator==(const Source&) const = default;
};
Source splitPrefix(std::string_view prefix);

/// Cuts a byte stream into lines at LF, dropping every CR; keeps an unfinished line for later.
class LineSplitter {
public:
    std::vector<std::string> feed(std::string_view bytes);
    std::size_t pending() const { return m_pending.size(); }
    void clear() { m_pending.clear(); }

private:
    std::string m_pending;
};

/// A line to send, without CR LF. Every middle parameter must be non-empty and hold no
/// space; the last one is written as a trailing parameter when it needs to be. CR, LF and
/// NUL, which would end or freeze the line on the server, are removed.
std::string build(std::string_view command, const std::vector<std::string>& params = {});

/// An outgoing line as it may be logged: server password, SASL credentials and channel key
/// masked.
std::string redacted(const std::string& line);

/// Equal under the RFC 1459 case mapping (ASCII letters and []\~ with {}|^).
bool sameName(std::string_view a, std::string_view b);

}  // namespace irc

#pragma once

#include <strophe.h>

#include <string>
#include <string_view>
#include <vector>

// libstrophe's stanzas for C++: a look at one it owns, and one of our own that is released
// with its handle. Every text is UTF-8; libstrophe escapes and unescapes the XML.
namespace xmpp {

inline constexpr char kMucNs[] = "http://jabber.org/protocol/muc";
inline constexpr char kMucUserNs[] = "http://jabber.org/protocol/muc#user";
inline constexpr char kMucOwnerNs[] = "http://jabber.org/protocol/muc#owner";
inline constexpr char kDataFormsNs[] = "jabber:x:data";
inline constexpr char kDelayNs[] = "urn:xmpp:delay";
inline constexpr char kLegacyDelayNs[] = "jabber:x:delay";
inline constexpr char kPingNs[] = "urn:xmpp:ping";
inline constexpr char kDiscoInfoNs[] = "http://jabber.org/protocol/disco#info";
inline constexpr char kStanzasNs[] = "urn:ietf:params:xml:ns:xmpp-stanzas";
inline constexpr char kOccupantIdNs[] = "urn:xmpp:occupant-id:0";
inline constexpr char kSaslNs[] = "urn:ietf:params:xml:ns:xmpp-sasl";

/// A stanza or element that libstrophe (or a Stanza) owns; empty when there is none.
class StanzaView {
public:
    StanzaView(xmpp_stanza_t* stanza = nullptr) : m_stanza(stanza) {}  // NOLINT: a view

    explicit operator bool() const { return m_stanza != nullptr; }
    xmpp_stanza_t* get() const { return m_stanza; }

    std::string_view name() const;
    std::string_view ns() const;
    /// The attribute's value, empty when it is absent.
    std::string attribute(const char* name) const;
    /// The first child element of the name (and namespace, when given).
    StanzaView child(const char* name, const char* ns = nullptr) const;
    std::vector<StanzaView> children(const char* name, const char* ns = nullptr) const;
    /// The text of the element, its text children joined.
    std::string text() const;
    /// The whole stanza as XML.
    std::string toText() const;

private:
    xmpp_stanza_t* m_stanza;
};

/// A stanza we build or parse; released with the handle.
class Stanza {
public:
    /// An element of the name, in the namespace when given.
    Stanza(xmpp_ctx_t* ctx, const char* name, const char* ns = nullptr);
    /// The first element of the XML; empty when the text is not well-formed XML.
    static Stanza parse(xmpp_ctx_t* ctx, const std::string& xml);
    ~Stanza();
    Stanza(Stanza&& other) noexcept;
    Stanza& operator=(Stanza&& other) noexcept;
    Stanza(const Stanza&) = delete;
    Stanza& operator=(const Stanza&) = delete;

    explicit operator bool() const { return m_stanza != nullptr; }
    StanzaView view() const { return StanzaView(m_stanza); }
    xmpp_stanza_t* get() const { return m_stanza; }

    Stanza& set(const char* attribute, const std::string& value);
    Stanza& add(Stanza child);
    Stanza& addText(const std::string& text);
    /// A child element holding only the text (<body>text</body>).
    Stanza& addTextChild(const char* name, const std::string& text);

private:
    explicit Stanza(xmpp_stanza_t* stanza) : m_stanza(stanza) {}
    xmpp_stanza_t* m_stanza = nullptr;
};

/// What an error stanza says: its type (cancel, wait, ...), the defined condition and the
/// server's text.
struct StanzaError {
    std::string type;
    std::string condition;
    std::string text;
    /// "forbidden: You are not allowed to change the subject", or the condition alone.
    std::string describe() const;
};
StanzaError readError(StanzaView stanza);

}  // namespace xmpp

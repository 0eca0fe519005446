/*
 * Wraps libstrophe's stanza API. StanzaView reads a stanza it does not own, and a null handle
 * behaves as an empty element whose every query returns empty. Stanza owns one reference, drops it
 * in its destructor or on move-assignment, and hands it over on a move. The builders return *this
 * so calls chain, and readError turns an <error> child into a StanzaError.
 */
#include "tools/xmppbridge/stanza.h"

#include <cstring>
#include <utility>

namespace xmpp {

namespace {

// A null C string reads as empty, so callers need no separate check for an absent name, namespace
// or attribute.
std::string_view orEmpty(const char* s) {
    return s == nullptr ? std::string_view() : std::string_view(s);
}

// Text nodes never match. A null name or ns matches any, so child("x") finds the first <x> in
// whatever namespace.
bool matches(xmpp_stanza_t* s, const char* name, const char* ns) {
    if (!xmpp_stanza_is_tag(s)) {
        return false;
    }
    const char* n = xmpp_stanza_get_name(s);
    if (name != nullptr && (n == nullptr || std::strcmp(n, name) != 0)) {
        return false;
    }
    const char* sns = xmpp_stanza_get_ns(s);
    return ns == nullptr || (sns != nullptr && std::strcmp(sns, ns) == 0);
}

}  // namespace

std::string_view StanzaView::name() const {
    return m_stanza ? orEmpty(xmpp_stanza_get_name(m_stanza)) : std::string_view();
}

std::string_view StanzaView::ns() const {
    return m_stanza ? orEmpty(xmpp_stanza_get_ns(m_stanza)) : std::string_view();
}

std::string StanzaView::attribute(const char* name) const {
    return m_stanza ? std::string(orEmpty(xmpp_stanza_get_attribute(m_stanza, name)))
                    : std::string();
}

StanzaView StanzaView::child(const char* name, const char* ns) const {
    if (!m_stanza) {
        return {};
    }
    for (xmpp_stanza_t* c = xmpp_stanza_get_children(m_stanza); c; c = xmpp_stanza_get_next(c)) {
        if (matches(c, name, ns)) {
            return StanzaView(c);
        }
    }
    return {};
}

std::vector<StanzaView> StanzaView::children(const char* name, const char* ns) const {
    std::vector<StanzaView> out;
    if (!m_stanza) {
        return out;
    }
    for (xmpp_stanza_t* c = xmpp_stanza_get_children(m_stanza); c; c = xmpp_stanza_get_next(c)) {
        if (matches(c, name, ns)) {
            out.emplace_back(c);
        }
    }
    return out;
}

// libstrophe returns an allocated copy of the text; it is copied into a std::string and then freed
// through the stanza's own context.
std::string StanzaView::text() const {
    if (!m_stanza) {
        return {};
    }
    char* t = xmpp_stanza_get_text(m_stanza);
    if (t == nullptr) {
        return {};
    }
    std::string out(t);
    xmpp_free(xmpp_stanza_get_context(m_stanza), t);
    return out;
}

std::string StanzaView::toText() const {
    if (!m_stanza) {
        return {};
    }
    char* buffer = nullptr;
    std::size_t length = 0;
    // A failed serialisation gives an empty string, never a partial one.
    if (xmpp_stanza_to_text(m_stanza, &buffer, &length) != XMPP_EOK || buffer == nullptr) {
        return {};
    }
    std::string out(buffer, length);
    xmpp_free(xmpp_stanza_get_context(m_stanza), buffer);
    return out;
}

Stanza::Stanza(xmpp_ctx_t* ctx, const char* name, const char* ns) : m_stanza(xmpp_stanza_new(ctx)) {
    xmpp_stanza_set_name(m_stanza, name);
    if (ns != nullptr) {
        xmpp_stanza_set_ns(m_stanza, ns);
    }
}

// Text that does not parse leaves a null handle, so the result tests false.
Stanza Stanza::parse(xmpp_ctx_t* ctx, const std::string& xml) {
    return Stanza(xmpp_stanza_new_from_string(ctx, xml.c_str()));
}

Stanza::~Stanza() {
    if (m_stanza != nullptr) {
        xmpp_stanza_release(m_stanza);
    }
}

// The moved-from handle is null, so its destructor releases nothing and it tests false.
Stanza::Stanza(Stanza&& other) noexcept : m_stanza(std::exchange(other.m_stanza, nullptr)) {}

Stanza& Stanza::operator=(Stanza&& other) noexcept {
    // Without this guard a self-move would release the handle and then keep it.
    if (this != &other) {
        if (m_stanza != nullptr) {
            xmpp_stanza_release(m_stanza);
        }
        m_stanza = std::exchange(other.m_stanza, nullptr);
    }
    return *this;
}

Stanza& Stanza::set(const char* attribute, const std::string& value) {
    xmpp_stanza_set_attribute(m_stanza, attribute, value.c_str());
    return *this;
}

// The child is taken by value. Once the parent holds its own reference, the parameter's destructor
// drops this one, leaving the parent as sole owner.
Stanza& Stanza::add(Stanza child) {
    xmpp_stanza_add_child(m_stanza, child.m_stanza);  // takes a reference of its own
    return *this;
}

Stanza& Stanza::addText(const std::string& text) {
    // The text node is made in the parent's context and released after it is added, so only the
    // parent holds it.
    xmpp_stanza_t* t = xmpp_stanza_new(xmpp_stanza_get_context(m_stanza));
    xmpp_stanza_set_text_with_size(t, text.data(), text.size());
    xmpp_stanza_add_child(m_stanza, t);
    xmpp_stanza_release(t);
    return *this;
}

Stanza& Stanza::addTextChild(const char* name, const std::string& text) {
    Stanza c(xmpp_stanza_get_context(m_stanza), name);
    c.addText(text);
    return add(std::move(c));
}

// Condition "forbidden" with empty text gives "forbidden"; both empty give "an error".
std::string StanzaError::describe() const {
    const std::string what = condition.empty() ? std::string("an error") : condition;
    return text.empty() ? what : what + ": " + text;
}

// With no <error> child the view is empty and the loop never runs, so every field stays empty.
StanzaError readError(StanzaView stanza) {
    StanzaError e;
    const StanzaView error = stanza.child("error");
    e.type = error.attribute("type");
    for (xmpp_stanza_t* c = error.get() ? xmpp_stanza_get_children(error.get()) : nullptr; c;
         c = xmpp_stanza_get_next(c)) {
        const StanzaView v(c);
        // Only elements in the stanzas namespace count; application-specific conditions and text
        // nodes are skipped.
        if (!xmpp_stanza_is_tag(c) || v.ns() != kStanzasNs) {
            continue;
        }
        if (v.name() == "text") {
            e.text = v.text();
        } else if (e.condition.empty()) {
            e.condition = std::string(v.name());
        }
    }
    return e;
}

}  // namespace xmpp

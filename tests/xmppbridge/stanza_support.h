#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/xmppbridge/stanza.h"

// libstrophe's stanzas in the tests: a context of their own and XML written in the test.

/// A libstrophe context for the test's stanzas, freed with it.
class StropheContext {
public:
    StropheContext() : m_ctx(xmpp_ctx_new(nullptr, nullptr)) {}
    ~StropheContext() { xmpp_ctx_free(m_ctx); }
    StropheContext(const StropheContext&) = delete;
    StropheContext& operator=(const StropheContext&) = delete;
    xmpp_ctx_t* get() const { return m_ctx; }

    /// The stanza the XML writes; the test's XML must be well-formed.
    xmpp::Stanza parse(const std::string& xml) const {
        xmpp::Stanza s = xmpp::Stanza::parse(m_ctx, xml);
        if (!s) {
            throw std::invalid_argument("not well-formed: " + xml);
        }
        return s;
    }

private:
    xmpp_ctx_t* m_ctx;
};

/// A copy of each stanza sent, to look at after the call that sent it.
struct SentStanzas {
    const StropheContext& context;
    std::vector<xmpp::Stanza> stanzas;

    void add(const xmpp::Stanza& s) { stanzas.push_back(context.parse(s.view().toText())); }
    std::vector<xmpp::Stanza> take() { return std::exchange(stanzas, {}); }
};

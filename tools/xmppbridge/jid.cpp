/*
 * Splits a JID by plain search for the first '/' and the first '@' of its bare part; every result
 * is a view into the argument, so that string must outlive it.
 */
#include "tools/xmppbridge/jid.h"

#include <algorithm>

namespace xmpp {

std::string_view bareOf(std::string_view jid) {
    return jid.substr(0, jid.find('/'));
}

std::string_view resourceOf(std::string_view jid) {
    const auto slash = jid.find('/');
    return slash == std::string_view::npos ? std::string_view() : jid.substr(slash + 1);
}

std::string_view localOf(std::string_view jid) {
    const std::string_view bare = bareOf(jid);
    const auto at = bare.find('@');
    return at == std::string_view::npos ? std::string_view() : bare.substr(0, at);
}

std::string_view domainOf(std::string_view jid) {
    const std::string_view bare = bareOf(jid);
    const auto at = bare.find('@');
    return at == std::string_view::npos ? bare : bare.substr(at + 1);
}

bool sameBare(std::string_view a, std::string_view b) {
    a = bareOf(a);
    b = bareOf(b);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Only the bare parts count and only A to Z fold, so "Room@Conf/x" equals "room@conf" while
    // other bytes compare exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace xmpp

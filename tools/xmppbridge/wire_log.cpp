/*
 * Copies the XML, keeping every tag but putting **** between a matched SASL start tag (auth,
 * response, challenge, success) and its end tag. In redactLogin, at marks how far the input is
 * copied and scan marks where the next '<' search starts.
 */
#include "tools/xmppbridge/wire_log.h"

#include <array>

namespace xmpp {

namespace {

// The secret element whose start tag begins at xml[open], or empty.
std::string_view secretElementAt(std::string_view xml, std::size_t open) {
    static constexpr std::array<std::string_view, 4> kSecretElements = {"auth", "response",
                                                                        "challenge", "success"};
    const std::string_view rest = xml.substr(open + 1);
    for (const std::string_view name : kSecretElements) {
        // The name must be followed by a space, '>' or '/', so <authx> does not match. End tags
        // never match, since their text starts with '/'. The size test keeps rest[name.size()] in
        // range.
        if (rest.size() > name.size() && rest.substr(0, name.size()) == name &&
            (rest[name.size()] == ' ' || rest[name.size()] == '>' || rest[name.size()] == '/')) {
            return name;
        }
    }
    return {};
}

}  // namespace

std::string redactLogin(std::string_view xml) {
    std::string out;
    out.reserve(xml.size());
    std::size_t at = 0;  // copied up to here
    std::size_t scan = 0;
    for (;;) {
        const auto open = xml.find('<', scan);
        if (open == std::string_view::npos) {
            break;
        }
        scan = open + 1;
        const std::string_view name = secretElementAt(xml, open);
        if (name.empty()) {
            continue;
        }
        const auto tagEnd = xml.find('>', open);
        if (tagEnd == std::string_view::npos) {
            break;
        }
        out += xml.substr(at, tagEnd + 1 - at);
        at = scan = tagEnd + 1;
        if (xml[tagEnd - 1] == '/') {
            continue;  // an empty element holds nothing
        }
        const auto close = xml.find("</" + std::string(name) + ">", at);
        out += "****";
        // Copying resumes at the '</', so <response>XYZ</response> becomes
        // <response>****</response>. With no end tag, the rest of the input is dropped.
        at = scan = close == std::string_view::npos ? xml.size() : close;
    }
    out += xml.substr(at);
    return out;
}

}  // namespace xmpp

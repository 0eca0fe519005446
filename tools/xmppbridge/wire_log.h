#pragma once

#include <string>
#include <string_view>

// What --verbose shows of the wire.
namespace xmpp {

/// The XML with the payloads of the login's SASL elements (auth, response, challenge,
/// success) masked: a PLAIN login carries the password itself, and a SCRAM exchange would let
/// a reader of the log guess it offline.
std::string redactLogin(std::string_view xml);

}  // namespace xmpp

#pragma once

#include <string>
#include <string_view>

// The parts of a JID (local@domain/resource), as the bridge needs them.
namespace xmpp {

/// local@domain: everything before the first '/'.
std::string_view bareOf(std::string_view jid);
/// What follows the first '/', empty when there is none (in a room: the occupant's nick).
std::string_view resourceOf(std::string_view jid);
/// The part before the '@' of the bare JID, empty when there is none.
std::string_view localOf(std::string_view jid);
/// The part after the '@' of the bare JID.
std::string_view domainOf(std::string_view jid);
/// Bare JIDs compare without regard to ASCII letter case, as servers fold them.
bool sameBare(std::string_view a, std::string_view b);

}  // namespace xmpp

#pragma once

#include <string>
#include <string_view>

namespace hostcore {

/// A stable address for a player, from what the network knows of them for good (on IRC
/// "user@host"): a dotted 10.x.y.z, at most 16 bytes, that is never botAddress, so the bot
/// never takes a player's line for its own.
std::string userAddress(std::string_view identity, std::string_view botAddress);

}  // namespace hostcore

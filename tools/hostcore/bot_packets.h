#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "link/packet.h"

// The bot's side of a chat host: what a type-5 packet may carry, and the bot's own posts.
namespace hostcore {

// The field sizes every reading of a type-5 packet gets right.
inline constexpr std::size_t kMaxNick = 28;
inline constexpr std::size_t kMaxAddress = 16;
inline constexpr std::size_t kMaxChannel = 29;
inline constexpr std::size_t kMaxText = 255;

/// Nick up to 28 bytes, address 1 to 16, channel 1 to 29, text 1 to 255, and no zero byte
/// in the first three: then the bot reads the message exactly as it was sent.
bool fitsChannelMessage(const ChatMessage& m);

/// A line or topic the bot posted; texts are Windows-1251 bytes.
struct BotPost {
    enum class Kind { Say, Topic };
    Kind kind = Kind::Say;
    std::string channel;
    std::string text;

    bool operator==(const BotPost&) const = default;
};

/// A type-50 or type-61 packet whose two length fields describe it exactly; nullopt otherwise.
std::optional<BotPost> decodeBotPost(std::string_view datagram);

/// The bot's line as a chat host relays it into the channel and so back to the bot: whole,
/// byte for byte, from the bot's nick and address. That is how the bot learns its own
/// address and tells its posts from play.
std::string echoPacket(const BotPost& say, std::string_view botNick, std::string_view botAddress);

/// A post that gives the players a word: the bot wraps each word it gives in [url]…[/url].
bool announcesWord(std::string_view text);

}  // namespace hostcore

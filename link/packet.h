#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

// The chat host's bot interface: one packet per datagram, little-endian 32-bit integers,
// strings as a length and raw Windows-1251 bytes.

inline constexpr std::int32_t kChannelMessageType = 5;
inline constexpr std::int32_t kSayType = 50;
inline constexpr std::int32_t kTopicType = 61;

/// The fields of a type-5 channel message.
struct ChatMessage {
    std::string Nick;
    std::string Address;
    std::string Channel;
    std::string Text;

    bool operator==(const ChatMessage&) const = default;
};
std::ostream& operator<<(std::ostream& os, const ChatMessage& m);

std::string PackInt(std::int32_t n);
/// First byte least significant; fewer than four bytes give a value of 0 or more, and an
/// empty input fails as the integer conversion of "$" does.
std::int32_t UnpackInt(std::string_view bytes);

std::string ChannelPacket(std::string_view channel, std::string_view text);
std::string TypedPacket(std::string_view channel, std::string_view text, std::int32_t type);

/// The fields of a packet of TypedPacket's layout (the bot's say and topic packets).
struct TypedMessage {
    std::int32_t type = 0;
    std::string channel;
    std::string text;

    bool operator==(const TypedMessage&) const = default;
};
/// Reads a packet of TypedPacket's layout; nullopt unless its two lengths describe it exactly.
std::optional<TypedMessage> readTypedPacket(std::string_view datagram);

/// Builds a type-5 packet, as the chat host sends it.
std::string channelMessagePacket(const ChatMessage& m);

/// The four fields of a type-5 datagram. When its length fields describe it exactly they are
/// taken by their lengths; otherwise each string is found by the zero byte that the next
/// length field is expected to hold.
ChatMessage extractChatMessage(std::string_view datagram);
/// The zero-byte scan alone, as the bot read every datagram before lengths were trusted.
ChatMessage scanChatMessage(std::string_view datagram);

/*
 * Checks and builds the packets exchanged with the bot. It checks whether a player's type-5
 * message fits the field bounds, decodes the bot's say and topic packets, and rebuilds a say as a
 * type-5 echo under the bot's nick and address.
 */
#include "tools/hostcore/bot_packets.h"

namespace hostcore {

bool fitsChannelMessage(const ChatMessage& m) {
    // Nick, address and channel must hold no zero byte; the text is only bounded in size.
    auto clean = [](const std::string& s) { return s.find('\0') == std::string::npos; };
    return m.Nick.size() <= kMaxNick && !m.Address.empty() && m.Address.size() <= kMaxAddress &&
           !m.Channel.empty() && m.Channel.size() <= kMaxChannel && !m.Text.empty() &&
           m.Text.size() <= kMaxText && clean(m.Nick) && clean(m.Address) && clean(m.Channel);
}

std::optional<BotPost> decodeBotPost(std::string_view datagram) {
    const auto packet = readTypedPacket(datagram);
    if (!packet || (packet->type != kSayType && packet->type != kTopicType)) {
        return std::nullopt;
    }
    return BotPost{packet->type == kSayType ? BotPost::Kind::Say : BotPost::Kind::Topic,
                   packet->channel, packet->text};
}

std::string echoPacket(const BotPost& say, std::string_view botNick, std::string_view botAddress) {
    return channelMessagePacket(
        {std::string(botNick), std::string(botAddress), say.channel, say.text});
}

bool announcesWord(std::string_view text) {
    const auto open = text.find("[url]");
    // The closing tag is sought only after the opening one, so "[/url] then [url]" alone does not
    // count.
    return open != std::string_view::npos &&
           text.find("[/url]", open + 5) != std::string_view::npos;
}

}  // namespace hostcore

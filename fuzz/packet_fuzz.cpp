// Any datagram: the type-5 reader and the packet reader must take it, and what the builders
// make must read back as what they were given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "link/packet.h"

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const ChatMessage message = extractChatMessage(bytes);
    (void)scanChatMessage(bytes);
    require(extractChatMessage(channelMessagePacket(message)) == message);

    const std::int32_t type = size >= 4 ? UnpackInt(bytes.substr(0, 4)) : kSayType;
    require(UnpackInt(PackInt(type)) == type);
    const std::string built = TypedPacket(message.Channel, message.Text, type);
    require(readTypedPacket(built) == (TypedMessage{type, message.Channel, message.Text}));
    require(ChannelPacket(message.Channel, message.Text) ==
            TypedPacket(message.Channel, message.Text, kSayType));

    if (const auto read = readTypedPacket(bytes)) {
        // Only a packet that its lengths describe exactly is read, so it is built back whole.
        require(TypedPacket(read->channel, read->text, read->type) == bytes);
    }
    return 0;
}

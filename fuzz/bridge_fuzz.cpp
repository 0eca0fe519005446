// The IRC bridge fed any server lines, any datagrams from the bot and a driven clock: every
// line it writes fits IRC with its prefix, everything it gives the bot is a type-5 packet the
// bot reads exactly, and the echo is the bot's text byte for byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "irc_checks.h"
#include "link/packet.h"
#include "tools/hostcore/bot_packets.h"
#include "tools/ircbridge/bridge.h"

namespace {

using bridge::Millis;

const std::string kChannel = "\xF1\xEB\xEE\xE2\xE0";  // «слова» in Windows-1251
const std::string kBotAddress = "10.0.0.1";

struct Io : bridge::BridgeIo {
    const bridge::Bridge* bridge = nullptr;
    std::string lastSay;  // the bot's latest say packet, to hold the echo to
    bool sayPending = false;

    void writeIrc(const std::string& line) override {
        requireWireLine(line, bridge->session().ownPrefix());
        require(!carriesCredentials(line));  // no login was asked for
    }
    void sendToBot(const std::string& d) override {
        const ChatMessage m = extractChatMessage(d);
        require(channelMessagePacket(m) == d);  // its lengths describe it exactly
        require(m.Channel == kChannel);
        if (m.Address == kBotAddress) {
            require(sayPending && m.Text == lastSay);
            require(m.Nick.size() <= hostcore::kMaxNick);
            sayPending = false;
        } else {
            require(hostcore::fitsChannelMessage(m));
        }
    }
    void dropConnection(const std::string&) override {}
    void log(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    bridge::BridgeConfig config;
    config.botChannel = kChannel;
    config.botAddress = kBotAddress;
    config.folding = in.ConsumeBool() ? hostcore::Folding::Words : hostcore::Folding::Exact;
    config.queueLimit = 20;
    Io io;
    bridge::Bridge bridge(config, fuzzedSession(), io);
    io.bridge = &bridge;
    Millis now{0};
    bridge.ircConnected(now);
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 11)) {
            case 0:
                now += Millis(in.ConsumeIntegralInRange<int>(0, 70'000));
                bridge.tick(now);
                break;
            case 1:
                bridge.ircDisconnected(now);
                bridge.ircConnected(now);
                break;
            case 2:
            case 3:
            case 4: {
                // A post of the bot: mostly well formed, for its channel.
                const bool topic = in.ConsumeIntegralInRange<int>(0, 3) == 0;
                std::string text = in.ConsumeRandomLengthString(400);
                if (in.ConsumeBool()) {
                    text += "[url]" + in.ConsumeRandomLengthString(12) + "[/url]";
                }
                io.lastSay = text;
                io.sayPending = !topic;
                bridge.botDatagram(TypedPacket(kChannel, text, topic ? kTopicType : kSayType), now);
                require(!io.sayPending);  // echoed at once
                break;
            }
            case 5: {
                const std::string datagram = in.ConsumeRandomLengthString(64);
                const auto post = hostcore::decodeBotPost(datagram);
                io.sayPending =
                    post && post->kind == hostcore::BotPost::Kind::Say && post->channel == kChannel;
                io.lastSay = post ? post->text : std::string();
                bridge.botDatagram(datagram, now);
                require(!io.sayPending);
                break;
            }
            default:
                bridge.ircLine(in.ConsumeRandomLengthString(1024), now);
        }
    }
    return 0;
}

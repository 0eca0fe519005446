#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/hostcore/pacing.h"

namespace xmpp {

using hostcore::Millis;

struct Options {
    std::string jid;  // the bot's account, bot@example.org (a resource may follow)
    std::string passwordFile;
    std::string room;  // the room's bare JID, слова@conference.example.org
    std::string nick = "Bukvomes";
    std::string botHost = "127.0.0.1";  // a host name or a dotted IPv4 address
    std::uint16_t botPort = 1000;
    std::string botChannel;  // Windows-1251
    std::string botAddress = "10.0.0.1";
    std::string serverHost;  // empty: found from the JID's domain
    std::uint16_t serverPort = 0;
    bool directTls = false;
    std::string tlsCa;
    std::uint16_t localPort = 17003;
    Millis floodInterval{1000};
    std::size_t queueLimit = 50;  // the bot's lines held while out of the room
    bool exactText = false;
    Millis reconnectFirst{1000};
    Millis reconnectMax{60'000};
    Millis pingAfter{90'000};
    Millis pingTimeout{60'000};
    Millis rejoinDelay{5'000};
    bool verbose = false;
    bool help = false;
};

struct ParsedOptions {
    Options options;
    std::string error;  // not empty when the command line cannot be used
};

ParsedOptions parseOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace xmpp

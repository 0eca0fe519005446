#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/hostcore/pacing.h"

namespace bridge {

using hostcore::Millis;

struct Options {
    std::string serverHost;
    std::uint16_t serverPort = 0;
    std::string channel;  // UTF-8, as on IRC
    std::string nick = "Bukvomes";
    std::string user = "bukvomes";
    std::string realname = "Bukvomes word game";
    std::string botHost = "127.0.0.1";  // a host name or a dotted IPv4 address
    std::uint16_t botPort = 1000;
    std::string botChannel;  // Windows-1251
    std::string botAddress = "10.0.0.1";
    std::uint16_t localPort = 17002;
    bool tls = false;
    std::string tlsCa;
    std::string account;
    std::string passwordFile;
    std::string serverPasswordFile;
    std::string channelKey;
    int floodBurst = 4;
    Millis floodInterval{1000};
    std::size_t queueLimit = 50;  // the bot's lines held while IRC is away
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

/// A literal loopback address or "localhost": a password may go there without TLS.
bool isLoopbackHost(const std::string& host);

extern const char* const kUsage;

}  // namespace bridge

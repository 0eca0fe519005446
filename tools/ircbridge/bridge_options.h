#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/hostcore/bridge_options.h"

namespace bridge {

using hostcore::Millis;

struct Options {
    std::string serverHost;
    std::uint16_t serverPort = 0;
    std::string channel;  // UTF-8, as on IRC
    std::string nick = "Bukvomes";
    std::string user = "bukvomes";
    std::string realname = "Bukvomes word game";
    bool tls = false;
    std::string tlsCa;
    std::string account;
    std::string passwordFile;
    std::string serverPasswordFile;
    std::string channelKey;
    int floodBurst = 4;
    hostcore::BridgeOptions common{17002};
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

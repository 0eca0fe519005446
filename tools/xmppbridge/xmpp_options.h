#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/hostcore/bridge_options.h"

namespace xmpp {

using hostcore::Millis;

struct Options {
    std::string jid;  // the bot's account, bot@example.org (a resource may follow)
    std::string passwordFile;
    std::string room;  // the room's bare JID, слова@conference.example.org
    std::string nick = "Bukvomes";
    std::string serverHost;  // empty: found from the JID's domain
    std::uint16_t serverPort = 0;
    bool directTls = false;
    std::string tlsCa;
    hostcore::BridgeOptions common{17003};
};

struct ParsedOptions {
    Options options;
    std::string error;  // not empty when the command line cannot be used
};

ParsedOptions parseOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace xmpp

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/hostcore/pacing.h"

namespace CLI {
class App;
}

namespace hostcore {

/// What every bridge between the bot and a chat room is told alike: where the bot is, the
/// pacing of its lines, the waits of the connection, the log.
struct BridgeOptions {
    /// Each bridge sends from a port of its own unless told otherwise.
    explicit BridgeOptions(std::uint16_t defaultLocalPort) : localPort(defaultLocalPort) {}

    std::string botHost = "127.0.0.1";  // a host name or a dotted IPv4 address
    std::uint16_t botPort = 1000;
    std::string botChannel;  // Windows-1251
    std::string botAddress = "10.0.0.1";
    std::uint16_t localPort;
    Millis floodInterval{1000};
    std::size_t queueLimit = 50;  // the bot's lines held while the chat is away
    bool exactText = false;
    Millis reconnectFirst{1000};
    Millis reconnectMax{60'000};
    Millis pingAfter{90'000};
    Millis pingTimeout{60'000};
    Millis rejoinDelay{5'000};
    bool verbose = false;
    bool help = false;
};

/// Checks the text given to one of a bridge's own valued options; why it cannot be used, or
/// empty.
using OwnOption = std::function<std::string(const std::string& name, const std::string& value)>;

struct BridgeCommandLine {
    std::string error;             // the first problem found, or empty
    bool botChannelGiven = false;  // else the bridge names it after its room
};

/// Parses a bridge's command line with the app, which holds the bridge's own flags. The flags
/// and valued options of BridgeOptions go into `into`, the bridge's own valued options to
/// readOwn; `valued` names them all in the order they are checked. "--password" is refused: a
/// password on the command line is seen by every user of the machine. With --help nothing
/// past the parse is checked.
BridgeCommandLine readBridgeCommandLine(CLI::App& app, const std::vector<std::string>& args,
                                        std::initializer_list<const char*> valued,
                                        BridgeOptions& into, const OwnOption& readOwn);

/// Checks what the options say together once all are read; the bot's channel must be set by
/// then. The reason they cannot be used, or empty.
std::string finishBridgeOptions(BridgeOptions& options);

}  // namespace hostcore

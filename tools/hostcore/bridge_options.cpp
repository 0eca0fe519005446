/*
 * Reads the options every bridge shares. Flags bind straight into BridgeOptions. Valued options
 * are taken as text by CLI11 and then checked one by one in the order the bridge listed them;
 * those BridgeOptions does not know go to the bridge's own reader. The first error found ends the
 * reading. finishBridgeOptions then checks what needs every option read: it bounds the channel's
 * length and raises reconnectMax to at least reconnectFirst.
 */
#include "tools/hostcore/bridge_options.h"

#include <CLI/CLI.hpp>

#include <utility>

#include "data/encoding.h"
#include "tools/cli/command_line.h"
#include "tools/cli/values.h"
#include "tools/hostcore/bot_packets.h"

namespace hostcore {

namespace {

struct BridgeOptionRead {
    bool known = false;  // the option is one of BridgeOptions'
    std::string error;   // why its value cannot be used
};

// Maps each of the six duration options to its field, so one check serves them all; any other name
// gives nullptr.
Millis* durationOf(BridgeOptions& o, const std::string& name) {
    return name == "--flood-interval"    ? &o.floodInterval
           : name == "--reconnect-delay" ? &o.reconnectFirst
           : name == "--reconnect-max"   ? &o.reconnectMax
           : name == "--ping-after"      ? &o.pingAfter
           : name == "--ping-timeout"    ? &o.pingTimeout
           : name == "--rejoin-delay"    ? &o.rejoinDelay
                                         : nullptr;
}

void addBridgeFlags(CLI::App& app, BridgeOptions& into) {
    app.add_flag("--help,-h", into.help);
    app.add_flag("--verbose", into.verbose);
    app.add_flag("--exact-text", into.exactText);
}

BridgeOptionRead readBridgeOption(BridgeOptions& o, const std::string& a, const std::string& v) {
    // known starts true and each branch only sets error; the final else clears known, so the
    // caller hands the option to the bridge's reader.
    BridgeOptionRead read{.known = true, .error = {}};
    unsigned long long n = 0;
    if (a == "--password") {
        // Refused whatever its value, whenever the bridge lists it among its valued options.
        read.error = "a password is never given on the command line: use --password-file";
    } else if (Millis* duration = durationOf(o, a); duration != nullptr) {
        // Zero is refused: "0" and "0.000" parse, but neither is a wait.
        if (!cli::parseSeconds(v, *duration) || duration->count() == 0) {
            read.error = a + ": '" + v + "' is not a number of seconds above 0";
        }
    } else if (a == "--bot") {
        if (!cli::splitHostPort(v, o.botHost, o.botPort)) {
            read.error = "--bot: '" + v + "' is not HOST:PORT (a port from 1 to 65535)";
        }
    } else if (a == "--local-port") {
        if (!cli::parseNumber(v, 65535, n) || n == 0) {
            read.error = "--local-port: '" + v + "' is not a port number from 1 to 65535";
        } else {
            o.localPort = static_cast<std::uint16_t>(n);
        }
    } else if (a == "--queue") {
        if (!cli::parseNumber(v, 10000, n) || n == 0) {
            read.error = "--queue: '" + v + "' is not a whole number from 1 to 10000";
        } else {
            o.queueLimit = static_cast<std::size_t>(n);
        }
    } else if (a == "--bot-channel") {
        // The channel is stored as Windows-1251 bytes. Its length is checked in
        // finishBridgeOptions, because the bridge may name the channel itself.
        const auto bytes = encoding::fromUtf8(v);
        if (!bytes) {
            read.error = "--bot-channel: '" + v + "' holds a character that Windows-1251 lacks";
        } else {
            o.botChannel = *bytes;
        }
    } else if (a == "--bot-address") {
        // Taken as given, without conversion: 1 to kMaxAddress bytes, the type-5 address field,
        // and no zero byte.
        if (v.empty() || v.size() > kMaxAddress || v.find('\0') != std::string::npos) {
            read.error = "--bot-address: '" + v + "' must be 1 to 16 bytes";
        } else {
            o.botAddress = v;
        }
    } else {
        read.known = false;
    }
    return read;
}

}  // namespace

BridgeCommandLine readBridgeCommandLine(CLI::App& app, const std::vector<std::string>& args,
                                        std::initializer_list<const char*> valued,
                                        BridgeOptions& into, const OwnOption& readOwn) {
    BridgeCommandLine result;
    // Removes CLI11's own help flag, so --help and -h can be bound to into.help.
    app.set_help_flag();
    addBridgeFlags(app, into);
    // Each valued option is read as text here and checked below.
    cli::Valued texts;
    cli::addValued(app, texts, valued);
    // Returns at the first parse error, or right after a clean parse when --help was given;
    // leftovers and values then go unchecked.
    if (result.error = cli::parse(app, args); !result.error.empty() || into.help) {
        return result;
    }
    if (result.error = cli::leftOver(app); !result.error.empty()) {
        return result;
    }
    // Options are checked in the order the bridge named them; one not given is skipped and keeps
    // its default.
    for (const auto& [name, value] : texts) {
        if (!value) {
            continue;
        }
        auto read = readBridgeOption(into, name, *value);
        // An option reaches readOwn only when readBridgeOption does not know its name, so a
        // BridgeOptions name always gets the shared check.
        result.error = read.known ? std::move(read.error) : readOwn(name, *value);
        if (!result.error.empty()) {
            return result;
        }
        // Set only once the value has passed, so the bridge names the channel itself unless
        // --bot-channel was given and accepted.
        result.botChannelGiven = result.botChannelGiven || name == "--bot-channel";
    }
    return result;
}

std::string finishBridgeOptions(BridgeOptions& o) {
    // Counted in Windows-1251 bytes, not UTF-8: a channel of 15 Cyrillic letters counts 15 here,
    // though it is 30 bytes as typed.
    if (o.botChannel.empty() || o.botChannel.size() > kMaxChannel) {
        return "the bot's channel must be 1 to 29 bytes in Windows-1251; '" +
               encoding::toUtf8(o.botChannel) + "' is " + std::to_string(o.botChannel.size()) +
               " (give a shorter --bot-channel)";
    }
    // --reconnect-delay 5 with --reconnect-max 2 leaves both at 5 s.
    if (o.reconnectMax < o.reconnectFirst) {
        o.reconnectMax = o.reconnectFirst;
    }
    return {};
}

}  // namespace hostcore

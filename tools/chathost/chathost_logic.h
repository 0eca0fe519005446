#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/hostcore/bot_packets.h"
#include "tools/hostcore/fold.h"

// A stand-in for the chat host the bot is attached to: what a person types becomes type-5
// channel messages, what the bot posts (types 50 and 61) is shown and, as a real host
// relays the bot's own lines into the channel, echoed back. Everything here is free of
// sockets and clocks; the program around it only moves bytes.
namespace chathost {

/// The bot answers only the chat host it heard first, by address and port; sending from one
/// fixed port by default lets run after run reach the same bot.
constexpr std::uint16_t kDefaultLocalPort = 17001;

struct Options {
    std::string botHost = "127.0.0.1";  // a host name or a dotted IPv4 address
    std::uint16_t botPort = 1000;
    std::uint16_t localPort = kDefaultLocalPort;  // 0: the system's choice
    // Texts as typed (UTF-8); parseOptions has checked that Windows-1251 can hold them.
    std::string channel = "слова";
    std::string nick = "Игрок";
    std::string address = "10.0.0.2";
    std::string botNick = "Буквомес";
    std::string botAddress = "10.0.0.1";
    bool echo = true;
    bool exactText = false;  // pass the letters as typed, not folded as the dictionary holds them
    int waitMs = 1500;       // quiet time after the end of input before leaving
    bool help = false;
};

struct ParsedOptions {
    Options options;
    std::string error;  // not empty when the command line cannot be used
};

ParsedOptions parseOptions(const std::vector<std::string>& args);

/// What a run says at its end about the bot's answers, and its exit status.
struct RunSummary {
    std::size_t sent = 0;
    std::size_t received = 0;
    bool refused = false;  // the system reported the bot's port closed
    bool lineRefused = false;
};
struct Verdict {
    std::string note;  // for standard error; empty when there is nothing to say
    int status = 0;
};
Verdict judgeRun(const RunSummary& run, const std::string& peer);

extern const char* const kUsage;
extern const char* const kLineHelp;

/// One typed line (UTF-8, without its line end).
struct LineCommand {
    enum class Kind { Say, Nick, Channel, Help, Quit, Nothing, Bad };
    Kind kind = Kind::Nothing;
    std::string argument;  // the text to say, the new name, or what is wrong

    bool operator==(const LineCommand&) const = default;
};
LineCommand parseLine(std::string_view line);

using hostcore::BotPost;

/// "[time] channel: text", or "[time] channel (topic): text", in UTF-8.
std::string formatPost(const BotPost& post, std::string_view timeOfDay);

/// A datagram that is no bot post, described for the operator: its size, type and first bytes.
std::string describeDatagram(std::string_view datagram);

/// The current speaker and what each input or datagram makes the host do.
class Session {
public:
    explicit Session(const Options& options);

    struct Output {
        std::vector<std::string> packets;  // to send to the bot, in order
        std::vector<std::string> lines;    // for standard output (the bot's posts)
        std::vector<std::string> notes;    // for standard error (replies to commands, refusals)
        bool refused = false;              // an input line could not be sent
        bool quit = false;
    };

    Output onInputLine(std::string_view utf8Line);
    Output onDatagram(std::string_view datagram, std::string_view timeOfDay) const;

    /// Nick and channel as sent, in UTF-8.
    std::string nick() const;
    std::string channel() const;

private:
    std::string m_nick;  // Windows-1251 from here on
    std::string m_channel;
    std::string m_address;
    std::string m_botNick;
    std::string m_botAddress;
    bool m_echo;
    hostcore::Folding m_folding;
};

}  // namespace chathost

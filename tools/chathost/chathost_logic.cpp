/*
 * Turns the command line, typed lines and incoming datagrams into what the host program should do,
 * without touching sockets or clocks. parseOptions fills Options and checks that each text the bot
 * will receive converts to Windows-1251. Session converts those texts once and keeps the current
 * nick and channel in that encoding. A typed line goes through parseLine, and Session::onInputLine
 * turns it into notes, a state change or a channel-message packet. A datagram goes to
 * Session::onDatagram, which formats a bot post for output and may queue an echo packet. At the
 * end, judgeRun reduces the run's counters to a closing note and an exit status.
 */
#include "tools/chathost/chathost_logic.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>

#include "data/encoding.h"
#include "link/packet.h"
#include "tools/cli/command_line.h"

namespace chathost {

// main prints this on --help. The defaults it states match the initialisers in Options, so a
// change to one needs the same change in the other.
const char* const kUsage =
    "Usage: chathost [options]\n"
    "\n"
    "Stands in for the chat host the bot is attached to. Each line typed (UTF-8) is sent to\n"
    "the bot as a message in the channel from the current nick; what the bot posts is shown\n"
    "on standard output with the time, and each line it says is sent back to it as a message\n"
    "from the bot's own nick and address, as a chat host relays the bot's posts into the\n"
    "channel (that is how the bot learns its own address).\n"
    "\n"
    "  --bot HOST:PORT      the bot's UDP address: a host name or IPv4 address and a port\n"
    "                       (default 127.0.0.1:1000)\n"
    "  --port N             local UDP port to send from (default 17001). The bot answers only\n"
    "                       the chat host it heard first, so every run sends from the same\n"
    "                       port to reach the same bot; 0 takes any free port\n"
    "  --channel NAME       channel to post in (default \"слова\")\n"
    "  --nick NAME          nick to post as (default \"Игрок\")\n"
    "  --address TEXT       sender address put into each message (default 10.0.0.2)\n"
    "  --bot-nick NAME      nick of the bot's echoed lines (default \"Буквомес\")\n"
    "  --bot-address TEXT   address of the bot's echoed lines (default 10.0.0.1); keep it\n"
    "                       different from --address, or the bot takes the players for itself\n"
    "  --no-echo            do not send the bot's lines back to it\n"
    "  --exact-text         send the letters as typed; without it they go in lower case\n"
    "                       with ё as е, as the dictionary holds its words (\"Ёлка\" is\n"
    "                       sent as \"елка\")\n"
    "  --wait MS            after the end of input, leave once the bot has been quiet this\n"
    "                       long (default 1500)\n"
    "  --help               show this text\n"
    "\n"
    "Typed lines: /nick NAME, /channel NAME, /help, /quit; //TEXT sends \"/TEXT\"; an empty line\n"
    "sends nothing. Text that Windows-1251 cannot hold is refused and not sent.\n"
    "Standard output holds only the bot's posts; notes and errors go to standard error.\n"
    "Exit status: 0 done (also when the bot did not answer: many messages get no answer);\n"
    "1 a line was refused, or nothing listens on the bot's port; 2 bad command line or no\n"
    "socket.\n";

// Given as a single note when a typed line is /help; it lists exactly the commands parseLine
// recognises.
const char* const kLineHelp =
    "  TEXT            say TEXT in the current channel as the current nick\n"
    "  /nick NAME      speak as NAME from now on\n"
    "  /channel NAME   speak in channel NAME from now on\n"
    "  //TEXT          say \"/TEXT\"\n"
    "  /help           this list\n"
    "  /quit           leave at once\n";

namespace {

// Splits at the last colon, so "localhost:1000" gives host "localhost" and port 1000. ":80" (empty
// host), "h:", "h:0", "h:70000" and "h:80x" all return false and leave o unchanged.
bool parseHostPort(const std::string& text, Options& o) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    // The name is looked up when the socket is made.
    const std::string host = text.substr(0, colon);
    unsigned port = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, port);
    // first == last catches an empty port, and ptr != last catches trailing characters. Port 0 is
    // refused here, although --port accepts it.
    if (first == last || ec != std::errc{} || ptr != last || port == 0 || port > 65535) {
        return false;
    }
    o.botHost = host;
    o.botPort = static_cast<std::uint16_t>(port);
    return true;
}

// Converts UTF-8 to Windows-1251 and yields an empty string, rather than failing, when the text
// cannot be held.
std::string cp1251(const std::string& utf8) {
    // parseOptions and parseLine let through only what converts.
    return encoding::fromUtf8(utf8).value_or(std::string{});
}

// Removes spaces and tabs at both ends only: "  Ann Lee\t" becomes "Ann Lee", and an empty or
// blank view gives "".
std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

}  // namespace

// The no-answer note is written only when something was sent, nothing came back and the port was
// not refused. Status is 1 for a refused port or a refused line, and 0 otherwise, so silence alone
// still exits 0. Example: sent 1 and received 0 give a note ending in "1 message" and status 0.
Verdict judgeRun(const RunSummary& run, const std::string& peer) {
    Verdict v;
    if (run.sent > 0 && run.received == 0 && !run.refused) {
        v.note = "no answer from the bot at " + peer + " to " + std::to_string(run.sent) +
                 (run.sent == 1 ? " message" : " messages") +
                 ". Either it heard another chat host first and answers only that one (restart "
                 "the bot to play from here), or nothing sent asks for an answer (a word that "
                 "does not count, !стат with no scores yet)";
    }
    v.status = run.refused || run.lineRefused ? 1 : 0;
    return v;
}

// Checks run in a fixed order, which decides which error is reported: CLI11's own parse error,
// then leftover arguments, then --bot, --port and --wait, and an unencodable text last. Once
// --help is seen, only CLI11's parse has been checked.
ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    // Sets the error and returns a copy of the whole result, so each early return also carries
    // whatever options were filled so far.
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    CLI::App app;
    // Called with no argument, this removes CLI11's built-in help flag, so --help and -h become an
    // ordinary flag that sets o.help instead of throwing.
    app.set_help_flag();
    app.add_flag("--help,-h", o.help);
    bool noEcho = false;
    app.add_flag("--no-echo", noEcho);
    app.add_flag("--exact-text", o.exactText);
    // These values are taken as raw strings and converted below, so a bad value produces this
    // program's own message rather than CLI11's.
    std::optional<std::string> bot, port, wait;
    app.add_option_function<std::string>("--bot", [&](const std::string& v) { bot = v; });
    app.add_option_function<std::string>("--port", [&](const std::string& v) { port = v; });
    app.add_option_function<std::string>("--wait", [&](const std::string& v) { wait = v; });
    // Texts the bot gets: Windows-1251 must hold them.
    const std::pair<const char*, std::string*> texts[] = {{"--channel", &o.channel},
                                                          {"--nick", &o.nick},
                                                          {"--address", &o.address},
                                                          {"--bot-nick", &o.botNick},
                                                          {"--bot-address", &o.botAddress}};
    // Holds the first text that cannot be converted. Every value is still stored, and this error
    // is reported only after the numeric checks pass.
    std::string unencodable;
    for (const auto& [name, field] : texts) {
        app.add_option_function<std::string>(
            name, [&, name = std::string(name), field = field](const std::string& v) {
                if (!encoding::fromUtf8(v) && unencodable.empty()) {
                    unencodable = name + ": '" + v + "' holds a character that Windows-1251 lacks";
                }
                *field = v;
            });
    }
    if (auto problem = cli::parse(app, args); !problem.empty()) {
        return fail(std::move(problem));
    }
    if (o.help) {
        return parsed;
    }
    // cli::parse allows extras, so an unknown option ends up in remaining() instead of throwing;
    // only the first one is named.
    if (const auto extra = app.remaining(); !extra.empty()) {
        return fail("unknown option '" + extra.front() + "'");
    }
    o.echo = !noEcho;
    if (bot && !parseHostPort(*bot, o)) {
        return fail("--bot: '" + *bot + "' is not HOST:PORT (a port from 1 to 65535)");
    }
    if (port) {
        unsigned n = 0;
        const auto [ptr, ec] = std::from_chars(port->data(), port->data() + port->size(), n);
        // Unlike --bot, 0 is accepted here and means the system picks the local port. "", "-1" and
        // "17001x" are rejected.
        if (port->empty() || ec != std::errc{} || ptr != port->data() + port->size() || n > 65535) {
            return fail("--port: '" + *port + "' is not a port number");
        }
        o.localPort = static_cast<std::uint16_t>(n);
    }
    if (wait) {
        // Parses straight into the int o.waitMs. "-5" parses but fails the sign check, and a value
        // beyond int's range fails with an error code.
        const auto [ptr, ec] = std::from_chars(wait->data(), wait->data() + wait->size(), o.waitMs);
        if (wait->empty() || ec != std::errc{} || ptr != wait->data() + wait->size() ||
            o.waitMs < 0) {
            return fail("--wait: '" + *wait + "' is not a number of milliseconds");
        }
    }
    if (!unencodable.empty()) {
        return fail(unencodable);
    }
    return parsed;
}

// The kind depends on the first word only. "//x" is Say "/x", "/nick  Ann " is Nick "Ann", and
// "/help me" is still Help. A bare "/nick" is Bad with a usage text, and "/nickname" is an unknown
// command. No encoding is done here.
LineCommand parseLine(std::string_view line) {
    if (line.empty()) {
        return {LineCommand::Kind::Nothing, {}};
    }
    // A line that does not start with '/' is said as it is; a leading "//" loses exactly one
    // slash.
    if (line.front() != '/' || line.starts_with("//")) {
        const std::string_view said = line.front() == '/' ? line.substr(1) : line;
        return {LineCommand::Kind::Say, std::string(said)};
    }
    // Only a space ends the command word, so "/nick\tAnn" is read as one unknown command.
    const auto space = line.find(' ');
    const std::string_view word = line.substr(0, space);
    const std::string rest = space == std::string_view::npos ? "" : trimmed(line.substr(space));
    if (word == "/help") {
        return {LineCommand::Kind::Help, {}};
    }
    if (word == "/quit") {
        return {LineCommand::Kind::Quit, {}};
    }
    if (word == "/nick" || word == "/channel") {
        if (rest.empty()) {
            return {LineCommand::Kind::Bad, "usage: " + std::string(word) + " NAME"};
        }
        return {word == "/nick" ? LineCommand::Kind::Nick : LineCommand::Kind::Channel, rest};
    }
    return {LineCommand::Kind::Bad,
            "unknown command " + std::string(word) +
                " (/help lists them; start a line with // to say a text beginning with /)"};
}

// Channel and text are converted from Windows-1251 to UTF-8. Example: time "12:00:05", channel "x"
// and text "hi" give "[12:00:05] x: hi", or "[12:00:05] x (topic): hi" for a topic.
std::string formatPost(const BotPost& post, std::string_view timeOfDay) {
    std::string out = "[" + std::string(timeOfDay) + "] " + encoding::toUtf8(post.channel);
    out += post.kind == BotPost::Kind::Topic ? " (topic): " : ": ";
    out += encoding::toUtf8(post.text);
    return out;
}

// A 30-byte datagram yields its size, the type UnpackInt reads from its first 4 bytes, 24 hex
// bytes and " ...". A datagram shorter than 4 bytes gets no type, and an empty one ends at the
// bare colon.
std::string describeDatagram(std::string_view d) {
    std::string out = "a datagram of " + std::to_string(d.size()) + " bytes that is no bot post";
    if (d.size() >= 4) {
        out += " (type " + std::to_string(UnpackInt(d.substr(0, 4))) + ")";
    }
    out += ":";
    const std::size_t shown = d.size() < 24 ? d.size() : 24;
    for (std::size_t i = 0; i < shown; ++i) {
        // Four chars hold a space, two hex digits and the terminating NUL.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(d[i]));
        out += hex;
    }
    if (shown < d.size()) {
        out += " ...";
    }
    return out;
}

// Every text is converted to Windows-1251 once, here, and the stored bytes are reused for each
// packet. Folding applies only to said text, never to nicks, addresses or channels.
Session::Session(const Options& options)
    : m_nick(cp1251(options.nick)),
      m_channel(cp1251(options.channel)),
      m_address(cp1251(options.address)),
      m_botNick(cp1251(options.botNick)),
      m_botAddress(cp1251(options.botAddress)),
      m_echo(options.echo),
      m_folding(options.exactText ? hostcore::Folding::Exact : hostcore::Folding::Words) {}

// Converted back from the stored bytes, so the value shown is the one actually sent.
std::string Session::nick() const {
    return encoding::toUtf8(m_nick);
}
std::string Session::channel() const {
    return encoding::toUtf8(m_channel);
}

Session::Output Session::onInputLine(std::string_view utf8Line) {
    Output out;
    // Drops one trailing carriage return, so input with CRLF line ends behaves like LF input.
    if (!utf8Line.empty() && utf8Line.back() == '\r') {
        utf8Line.remove_suffix(1);
    }
    const LineCommand command = parseLine(utf8Line);
    using Kind = LineCommand::Kind;
    // Empty, bad, help and quit lines are settled before any conversion, so they are never marked
    // refused and send nothing.
    if (command.kind == Kind::Nothing) {
        return out;
    }
    if (command.kind == Kind::Bad) {
        out.notes.push_back(command.argument);
        return out;
    }
    if (command.kind == Kind::Help) {
        out.notes.push_back(kLineHelp);
        return out;
    }
    if (command.kind == Kind::Quit) {
        out.quit = true;
        return out;
    }
    // Only the argument of a say, nick or channel line reaches this point. A failed conversion
    // sets refused, which the host turns into exit status 1, and it leaves nick and channel
    // unchanged.
    const auto bytes = encoding::fromUtf8(command.argument);
    if (!bytes) {
        out.refused = true;
        out.notes.push_back("not sent: '" + command.argument +
                            "' holds a character that Windows-1251 lacks (or is not UTF-8)");
        return out;
    }
    if (command.kind == Kind::Nick) {
        m_nick = *bytes;
        out.notes.push_back("speaking as " + command.argument);
    } else if (command.kind == Kind::Channel) {
        m_channel = *bytes;
        out.notes.push_back("speaking in " + command.argument);
    } else {
        // Said text is folded as chosen at start-up: lower case with ё as е unless --exact-text
        // was given.
        out.packets.push_back(channelMessagePacket(
            {m_nick, m_address, m_channel, hostcore::foldText(*bytes, m_folding)}));
    }
    return out;
}

// Const: a datagram never changes the session. Anything decodeBotPost rejects becomes a
// timestamped note for standard error, not an output line.
Session::Output Session::onDatagram(std::string_view datagram, std::string_view timeOfDay) const {
    Output out;
    const auto post = hostcore::decodeBotPost(datagram);
    if (!post) {
        out.notes.push_back("[" + std::string(timeOfDay) + "] " + describeDatagram(datagram));
        return out;
    }
    out.lines.push_back(formatPost(*post, timeOfDay));
    // Only Say posts are echoed, using the configured bot nick and address. Topics, and everything
    // under --no-echo, are shown but not sent back.
    if (m_echo && post->kind == BotPost::Kind::Say) {
        out.packets.push_back(hostcore::echoPacket(*post, m_botNick, m_botAddress));
    }
    return out;
}

}  // namespace chathost

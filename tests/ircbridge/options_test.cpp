// The command line: what it refuses, and the defaults it fills in.
#include <gtest/gtest.h>

#include "tests/support/cp1251.h"
#include "tools/ircbridge/bridge_options.h"

namespace {

using namespace bridge;

// Checks the bridge's option parser: the command lines it refuses with a message, and the values
// and defaults it fills in otherwise. The helper parse prepends a valid server and channel, so a
// test lists only the options under test. parseOptions returns an error text or options. Each
// refusal is matched by a fragment of that text, and each accepted line must leave the error
// empty.
ParsedOptions parse(std::vector<std::string> extra) {
    std::vector<std::string> args{"--server", "127.0.0.1:6667", "--channel", "#слова"};
    args.insert(args.end(), extra.begin(), extra.end());
    return parseOptions(args);
}

// Each case holds one fault and checks only part of the message, so the rest of the wording may
// change without breaking it.
TEST(BridgeOptions, Refusals) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* wantError;
    } cases[] = {
        {"no server", {"--channel", "#c"}, "--server HOST:PORT is required"},
        {"no channel", {"--server", "h:1"}, "--channel is required"},
        {"bad port", {"--server", "h:99999", "--channel", "#c"}, "is not HOST:PORT"},
        {"not a channel", {"--server", "h:1", "--channel", "слова"}, "is no channel name"},
        {"bot channel too long in Windows-1251",
         {"--server", "h:1", "--channel", "#абвгдеёжзийклмнопрстуфхцчшщъыьэ"},
         "1 to 29 bytes"},
        {"channel the bot's code page cannot hold",
         {"--server", "h:1", "--channel", "#日本"},
         "give --bot-channel"},
        {"password on the command line",
         {"--server", "h:1", "--channel", "#c", "--password", "x"},
         "never given on the command line"},
        {"SASL in clear to a remote server",
         {"--server", "irc.example.net:6667", "--channel", "#c", "--account", "a",
          "--password-file", "/f"},
         "refusing to send the account password unencrypted to irc.example.net"},
        {"server password in clear to a remote server",
         {"--server", "irc.example.net:6667", "--channel", "#c", "--server-password-file", "/f"},
         "refusing to send the server password unencrypted"},
        {"account without its password",
         {"--server", "h:1", "--channel", "#c", "--account", "a"},
         "--account needs --password-file"},
        {"bot without a port",
         {"--server", "h:1", "--channel", "#c", "--bot", "localhost"},
         "--bot: 'localhost' is not HOST:PORT"},
        {"zero flood interval",
         {"--server", "h:1", "--channel", "#c", "--flood-interval", "0"},
         "above 0"},
        {"unknown option", {"--server", "h:1", "--channel", "#c", "--colour"}, "unknown option"},
        {"missing value", {"--server", "h:1", "--channel"}, "--channel needs a value"},
    };
    // Worked numbers: the too-long channel has 31 Cyrillic letters after '#', one byte each in
    // Windows-1251, which is past the 29-byte limit. The CJK channel has no Windows-1251 form at
    // all, so a --bot-channel must be given for it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = parseOptions(c.args);
        // A missing fragment fails with the whole error shown, which names the wrong refusal.
        EXPECT_NE(got.error.find(c.wantError), std::string::npos) << got.error;
    }
}

TEST(BridgeOptions, DefaultsAndValues) {
    // With no extras, the bot's channel is the IRC channel without its '#', converted to the bot's
    // code page.
    const auto plain = parse({});
    ASSERT_EQ(plain.error, "");
    EXPECT_EQ(plain.options.common.botChannel, cp("слова"));
    EXPECT_EQ(plain.options.common.localPort, 17002);
    EXPECT_EQ(plain.options.common.botPort, 1000);
    EXPECT_EQ(plain.options.floodBurst, 4);

    // --bot splits into host and port, and --bot-channel replaces the channel derived from
    // --channel.
    const auto set =
        parse({"--bot-channel", "игра", "--flood-interval", "0.25", "--tls", "--account", "a",
               "--password-file", "/f", "--bot", "localhost:1001", "--exact-text"});
    ASSERT_EQ(set.error, "");
    EXPECT_EQ(set.options.common.botChannel, cp("игра"));
    // The 0.25 s interval comes back as a count of 250, so it is held in milliseconds.
    EXPECT_EQ(set.options.common.floodInterval.count(), 250);
    EXPECT_EQ(set.options.common.botHost, "localhost");
    EXPECT_EQ(set.options.common.botPort, 1001);
    EXPECT_TRUE(set.options.common.exactText);

    // A loopback server may have the password without TLS (tests, a local network's services).
    EXPECT_EQ(parseOptions({"--server", "[::1]:6667", "--channel", "#c", "--account", "a",
                            "--password-file", "/f"})
                  .error,
              "");
}

}  // namespace

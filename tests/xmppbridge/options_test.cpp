// The command line: what it refuses, and the defaults it fills in.
#include <gtest/gtest.h>

#include "tests/support/cp1251.h"
#include "tools/xmppbridge/xmpp_options.h"

namespace {

using namespace xmpp;

// These are the three required options, each with a valid value, and parse appends the extras
// after them.
const std::vector<std::string> kNeeded = {"--jid", "bot@localhost", "--password-file",
                                          "/f",    "--room",        "слова@conference.localhost"};

ParsedOptions parse(std::vector<std::string> extra) {
    std::vector<std::string> args = kNeeded;
    args.insert(args.end(), extra.begin(), extra.end());
    return parseOptions(args);
}

TEST(XmppOptions, Refusals) {
    // Each case is complete on its own and is passed straight to parseOptions without kNeeded.
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* wantError;
    } cases[] = {
        {"no JID", {"--password-file", "/f", "--room", "r@c"}, "--jid is required"},
        {"no password file", {"--jid", "b@h", "--room", "r@c"}, "--password-file is required"},
        {"no room", {"--jid", "b@h", "--password-file", "/f"}, "--room is required"},
        {"a JID without its domain",
         {"--jid", "bot", "--password-file", "/f", "--room", "r@c"},
         "'bot' is no JID"},
        {"a room with a nick",
         {"--jid", "b@h", "--password-file", "/f", "--room", "r@c/Nick"},
         "is no room JID"},
        {"a room the bot's code page cannot name",
         {"--jid", "b@h", "--password-file", "/f", "--room", "日本@c"},
         "give --bot-channel"},
        {"password on the command line",
         {"--jid", "b@h", "--password", "x", "--room", "r@c"},
         "never given on the command line"},
        {"bad server",
         {"--jid", "b@h", "--password-file", "/f", "--room", "r@c", "--server", "h"},
         "--server: 'h' is not HOST:PORT"},
        {"zero flood interval",
         {"--jid", "b@h", "--password-file", "/f", "--room", "r@c", "--flood-interval", "0"},
         "above 0"},
        {"nick with a line break",
         {"--jid", "b@h", "--password-file", "/f", "--room", "r@c", "--nick", "a\nb"},
         "without control characters"},
        {"unknown option", {"--jid", "b@h", "--tls"}, "unknown option '--tls'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = parseOptions(c.args);
        // A substring match leaves the rest of the error wording free to change, and the full
        // error is printed when it fails.
        EXPECT_NE(got.error.find(c.wantError), std::string::npos) << got.error;
    }
}

TEST(XmppOptions, DefaultsAndValues) {
    // With no extras, every optional value takes its default.
    const auto plain = parse({});
    ASSERT_EQ(plain.error, "");
    // The default channel equals the room's local part passed through cp, which fits the refusal
    // of a room name the code page cannot hold unless --bot-channel is given.
    EXPECT_EQ(plain.options.common.botChannel, cp("слова"));
    EXPECT_EQ(plain.options.common.localPort, 17003);
    EXPECT_EQ(plain.options.common.botPort, 1000);
    EXPECT_EQ(plain.options.nick, "Bukvomes");
    // The stored interval is in milliseconds, so the default is one second.
    EXPECT_EQ(plain.options.common.floodInterval.count(), 1000);
    EXPECT_TRUE(plain.options.serverHost.empty()) << "found from the JID's domain";

    // The flood interval is given in seconds, so 0.25 is stored as 250 ms (see 605). --server
    // splits at the colon into host and port.
    const auto set = parse({"--bot-channel", "игра", "--server", "127.0.0.1:5222", "--direct-tls",
                            "--tls-ca", "/ca.pem", "--flood-interval", "0.25", "--exact-text"});
    ASSERT_EQ(set.error, "");
    EXPECT_EQ(set.options.common.botChannel, cp("игра"));
    EXPECT_EQ(set.options.serverHost, "127.0.0.1");
    EXPECT_EQ(set.options.serverPort, 5222);
    // --direct-tls and --exact-text are bare switches that take no value.
    EXPECT_TRUE(set.options.directTls);
    EXPECT_EQ(set.options.tlsCa, "/ca.pem");
    EXPECT_EQ(set.options.common.floodInterval.count(), 250);
    EXPECT_TRUE(set.options.common.exactText);
}

}  // namespace

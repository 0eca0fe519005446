// An IRC session fed any server lines on a driven clock, with and without a login to do:
// every line it sends fits IRC, and the password goes only to the challenge of a login the
// session started, once, before it is registered.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "irc_checks.h"
#include "tools/ircbridge/irc_session.h"

namespace {

using bridge::Millis;

struct Recorder : bridge::SessionOutput {
    const bridge::IrcSession* session = nullptr;
    bool loginAsked = false;  // AUTHENTICATE PLAIN sent on this connection
    bool welcomed = false;    // 001 seen on this connection
    int credentials = 0;
    bool hasAccount = false;

    void sendProtocol(const std::string& line, std::string_view) override {
        requireWireLine(line, session->ownPrefix());
        if (line == "AUTHENTICATE PLAIN") {
            loginAsked = true;
        }
        if (carriesCredentials(line)) {
            require(hasAccount && loginAsked && !welcomed);
            ++credentials;
            require(credentials == 1);  // "s3cret" fits one AUTHENTICATE line
        }
    }
    void dropConnection(const std::string&) override {}
    void log(std::string_view, const std::string&) override {}
    void joined() override {}
    void left() override {}
    void channelMessage(const irc::Source& from, const std::string&) override {
        require(!from.nick.empty());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    bridge::SessionConfig config = fuzzedSession();
    Recorder out;
    out.hasAccount = in.ConsumeBool();
    if (out.hasAccount) {
        config.account = "botacct";
        config.accountPassword = "s3cret";
    }
    config.pingAfter = Millis(90'000);
    config.pingTimeout = Millis(60'000);
    bridge::IrcSession session(config, out);
    out.session = &session;
    Millis now{0};
    session.connected(now);
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
            case 0:
                now += Millis(in.ConsumeIntegralInRange<int>(0, 120'000));
                session.tick(now);
                break;
            case 1:
                session.disconnected();
                session.connected(now);
                out.loginAsked = false;
                out.welcomed = false;
                out.credentials = 0;
                break;
            default: {
                const std::string line = in.ConsumeRandomLengthString(1024);
                if (const auto m = irc::parse(line)) {
                    out.welcomed =
                        out.welcomed || (m->command == "001" &&
                                         session.state() == bridge::IrcSession::State::Registering);
                    session.received(*m, now);
                }
            }
        }
    }
    return 0;
}

// A bridge's port to the bot, on loopback: what it logs when the bot is not there.
#include <gtest/gtest.h>

#include <poll.h>

#include <string>
#include <vector>

#include "tests/support/loopback_socket.h"
#include "tools/hostcore/bot_port.h"

namespace {

using namespace hostcore;
using namespace std::chrono_literals;

bool readable(const BotPort& link) {
    pollfd p{link.handle(), POLLIN, 0};
    return ::poll(&p, 1, 2000) == 1;
}

// A bot that is down is told once however long it stays down, and once more each time it
// goes down again after it answered.
TEST(BotPort, TellsAnAbsentBotOnceUntilItAnswersAgain) {
    std::vector<std::string> log;
    LoopbackSocket bot;
    const std::uint16_t fixed = freeUdpPort();
    BotPort link("127.0.0.1", bot.port(), fixed,
                 [&log](const std::string& line) { log.push_back(line); });
    ASSERT_TRUE(link.open());
    std::vector<std::string> delivered;
    const auto deliver = [&delivered](const std::string& d) { delivered.push_back(d); };

    const std::uint16_t port = bot.port();
    bot.close();
    for (int i = 0; i < 3; ++i) {
        link.send("anyone?");
        ASSERT_TRUE(readable(link));
        link.receiveWaiting(deliver);
    }
    const std::vector<std::string> once{"the bot at 127.0.0.1:" + std::to_string(port) +
                                        " is not reachable: nothing listens on that port"};
    EXPECT_EQ(log, once);

    LoopbackSocket back(port);
    ASSERT_TRUE(back.sendTo(fixed, "hello"));
    ASSERT_TRUE(readable(link));
    link.receiveWaiting(deliver);
    EXPECT_EQ(delivered, std::vector<std::string>{"hello"});
    back.close();
    link.send("anyone?");
    ASSERT_TRUE(readable(link));
    link.receiveWaiting(deliver);
    EXPECT_EQ(log.size(), 2u) << "down again after it answered";
}

TEST(BotPort, SaysWhyItCannotOpenAndWhatToChange) {
    std::vector<std::string> log;
    const auto record = [&log](const std::string& line) { log.push_back(line); };
    LoopbackSocket taken;
    BotPort link("127.0.0.1", 1000, taken.port(), record);
    EXPECT_FALSE(link.open());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind(
                  "cannot bind the UDP port " + std::to_string(taken.port()) + " for the bot: ", 0),
              0u)
        << log[0];
    EXPECT_NE(log[0].find("(give another --local-port)"), std::string::npos) << log[0];
}

}  // namespace

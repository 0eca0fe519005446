// The chat host's socket to the bot, on loopback.
#include <gtest/gtest.h>

#include <poll.h>

#include "tests/support/loopback_socket.h"
#include "tools/hostcore/bot_socket.h"

namespace {

using namespace hostcore;
using namespace std::chrono_literals;

bool readable(const BotSocket& s) {
    pollfd p{s.handle(), POLLIN, 0};
    return ::poll(&p, 1, 2000) == 1;
}

// Nobody but the bot can post through a chat host, nor fill its log.
TEST(BotSocket, TalksToTheBotAloneFromItsFixedPort) {
    LoopbackSocket bot;
    LoopbackSocket stranger;
    const std::uint16_t fixed = freeUdpPort();
    BotSocket socket("localhost", bot.port(), fixed);
    EXPECT_EQ(socket.localPort(), fixed);
    ASSERT_EQ(socket.send("hello"), BotSocket::Result::Done);
    const auto got = bot.receive(2s);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, "hello");
    EXPECT_EQ(got->port, fixed);

    ASSERT_TRUE(stranger.sendTo(fixed, "spam"));
    ASSERT_TRUE(bot.sendTo(fixed, "answer"));
    ASSERT_TRUE(readable(socket));
    std::string datagram;
    EXPECT_EQ(socket.receive(datagram), BotSocket::Result::Done);
    EXPECT_EQ(datagram, "answer");
    EXPECT_EQ(socket.receive(datagram), BotSocket::Result::Nothing);

    bot.close();
    socket.send("anyone?");
    ASSERT_TRUE(readable(socket));  // the port unreachable comes back as an error
    EXPECT_EQ(socket.receive(datagram), BotSocket::Result::Refused);
}

TEST(BotSocket, SaysWhichStepFailed) {
    BotSocket first("127.0.0.1", 1000, 0);
    try {
        BotSocket("127.0.0.1", 1000, first.localPort());
        ADD_FAILURE() << "no error";
    } catch (const BotSocketError& e) {
        EXPECT_EQ(e.step(), BotSocketError::Step::Bind);
        EXPECT_EQ(e.error(), EADDRINUSE);
    }
}

}  // namespace

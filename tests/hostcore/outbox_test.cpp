// One flood bucket for everything, protocol lines first but never far ahead of the bot's posts.
#include <gtest/gtest.h>

#include "tools/hostcore/outbox.h"

namespace {

using namespace hostcore;
using namespace std::chrono_literals;

struct Format : MessageFormat {
    std::string show(std::string_view utf8, PostKind) const override { return std::string(utf8); }
    MessageRoom room(PostKind) const override { return {3, 1, ""}; }  // one post a message
};

struct Wire : NetworkLink {
    std::vector<std::string> lines;
    bool takes = true;
    bool ready() const override { return takes; }
    void writeProtocol(const std::string& line) override { lines.push_back(line); }
    void writeMessage(const Message& m) override { lines.push_back("post " + m.text); }
};

TEST(TokenBucket, LetsABurstGoThenOneAnInterval) {
    TokenBucket b(2, 1000ms);
    EXPECT_TRUE(b.take(0ms));
    EXPECT_TRUE(b.take(0ms));
    EXPECT_FALSE(b.ready(999ms));
    EXPECT_TRUE(b.take(1000ms));
    EXPECT_FALSE(b.take(1500ms));
    EXPECT_TRUE(b.ready(10s));
}

TEST(Backoff, DoublesUpToItsCapAndStartsAgainAfterASuccess) {
    Backoff b(1000ms, 60'000ms);
    std::vector<long long> waits;
    for (int i = 0; i < 8; ++i) {
        waits.push_back(b.next().count());
    }
    EXPECT_EQ(waits, (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}));
    b.reset();
    EXPECT_EQ(b.next().count(), 1000);
}

// A server that floods us with PINGs or flips our nick must not put the bot's posts behind a
// queue of answers.
TEST(Outbox, RepeatsCoalesceTheLaneIsBoundedAndPostsWaitBehindTwoLinesAtMost) {
    Delivery delivery;
    delivery.setAway(false);
    Format format;
    Wire wire;
    Outbox box({1, 1000ms, 4}, delivery, format, wire);
    box.pump(0ms, true);  // the bucket's one token is spent below
    EXPECT_TRUE(box.pushProtocol("JOIN #c"));
    box.pump(0ms, true);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_TRUE(box.pushProtocol("PONG :t" + std::to_string(i), "PONG"));
        EXPECT_TRUE(box.pushProtocol("NICK Bukvomes", "NICK"));
    }
    EXPECT_EQ(box.protocolWaiting(), 2u);
    EXPECT_TRUE(box.pushProtocol("CAP END"));
    EXPECT_TRUE(box.pushProtocol("MODE x"));
    EXPECT_FALSE(box.pushProtocol("TOPIC y")) << "the lane holds four";
    EXPECT_TRUE(box.pushProtocol("PONG :last", "PONG")) << "a repeat still finds its place";
    delivery.push(PostKind::Say, "p1", false, 0ms);
    delivery.push(PostKind::Say, "p2", false, 0ms);
    for (Millis t = 1s; t <= 7s; t += 1s) {
        box.pump(t, true);
    }
    EXPECT_EQ(wire.lines, (std::vector<std::string>{"JOIN #c", "PONG :last", "NICK Bukvomes",
                                                    "post p1", "CAP END", "MODE x", "post p2"}));
    delivery.push(PostKind::Say, "p3", false, 7s);
    box.pushProtocol("QUIT");
    box.pump(7s, false);
    EXPECT_EQ(wire.lines.back(), "QUIT") << "protocol lines go while posts may not";
    box.pump(8s, false);
    EXPECT_EQ(wire.lines.back(), "QUIT");
}

// XMPP hands the next message to its library only once the last one is written: a network
// that is not ready holds the posts, never the protocol, and loses nothing.
TEST(Outbox, PostsWaitForANetworkThatIsNotReady) {
    Delivery delivery;
    delivery.setAway(false);
    Format format;
    Wire wire;
    Outbox box({4, 1000ms, 4}, delivery, format, wire);
    wire.takes = false;
    delivery.push(PostKind::Say, "p1", false, 0ms);
    box.pushProtocol("PING");
    box.pump(0ms, true);
    EXPECT_EQ(wire.lines, (std::vector<std::string>{"PING"}));
    wire.takes = true;
    box.pump(10ms, true);
    EXPECT_EQ(wire.lines, (std::vector<std::string>{"PING", "post p1"}));
}

}  // namespace

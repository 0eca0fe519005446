// What the operator reads when the bot ignores another host: enough to tell why, and never
// a flood of lines, however many datagrams come.
#include "game/ignored_sender_notice.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fakes.h"

namespace {

using namespace std::chrono_literals;

const std::string kWhy =
    ": this bot answers only the chat host it heard first, 127.0.0.1:17001; restart the bot to "
    "play from another\n";

class IgnoredSenderNoticeTest : public ::testing::Test {
protected:
    void from(const std::string& ip, int port, int datagrams = 1) {
        for (int i = 0; i < datagrams; ++i) {
            notice.ignored(ip, port, "127.0.0.1", 17001);
        }
    }
    /// The lines written since the last call.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        std::istringstream in(log.str().substr(m_read));
        m_read = log.str().size();
        for (std::string line; std::getline(in, line);) {
            out.push_back(line + "\n");
        }
        return out;
    }

    std::ostringstream log;
    FakeSteadyClock clock;
    IgnoredSenderNotice notice{log, clock};

private:
    std::size_t m_read = 0;
};

TEST_F(IgnoredSenderNoticeTest, NamesEachOfTheFirstSendersOnce) {
    from("127.0.0.1", 17002, 1000);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"Ignoring datagrams from 127.0.0.1:17002" + kWhy}));
    // Another port of the same address is another sender.
    from("127.0.0.1", 17003);
    from("127.0.0.1", 17002);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"Ignoring datagrams from 127.0.0.1:17003" + kWhy}));
}

TEST_F(IgnoredSenderNoticeTest, CountsTheOthersAtMostOnceAMinute) {
    for (int i = 0; i < static_cast<int>(IgnoredSenderNotice::kNamedSenders); ++i) {
        from("10.0.0.1", 5000 + i);
    }
    EXPECT_EQ(lines().size(), IgnoredSenderNotice::kNamedSenders);

    from("10.0.0.2", 6000);
    EXPECT_EQ(
        lines(),
        (std::vector<std::string>{
            "Ignored 1 more datagram from other senders, the last from 10.0.0.2:6000" + kWhy}));
    // A named sender is still not counted; the others are, until a minute has passed.
    from("10.0.0.1", 5000, 50);
    from("10.0.0.3", 6001, 10);
    clock.time += 59s;
    from("10.0.0.4", 6002, 10);
    EXPECT_EQ(lines(), std::vector<std::string>{});
    clock.time += 1s;
    from("10.0.0.5", 6003);
    EXPECT_EQ(
        lines(),
        (std::vector<std::string>{
            "Ignored 21 more datagrams from other senders, the last from 10.0.0.5:6003" + kWhy}));
    clock.time += 10min;
    from("10.0.0.6", 6004, 3);
    EXPECT_EQ(lines().size(), 1u);
    EXPECT_NE(log.str().find("Ignored 1 more datagram from other senders, the last from "
                             "10.0.0.6:6004"),
              std::string::npos);
}

}  // namespace

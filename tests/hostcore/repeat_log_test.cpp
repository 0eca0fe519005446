// A log that a flood of the same event cannot fill.
#include <gtest/gtest.h>

#include "tools/hostcore/repeat_log.h"

namespace {

using namespace hostcore;
using namespace std::chrono_literals;

struct Lines : LogSink {
    std::vector<std::string> lines;
    void log(const std::string& line) override { lines.push_back(line); }
};

// Two lines of a kind are written and the rest are counted. 10 000 "464" lines give "refused 0"
// and "refused 1" plus 9998 counted, and the report also names the latest. "kick" is a kind of its
// own, so it is written at once. The report comes 60 s after the first line.
TEST(RepeatLog, WritesAFewLinesOfAKindThenCountsTheRestOnceAMinute) {
    Lines sink;
    RepeatLog log(sink, 2, 60s);
    for (int i = 0; i < 10'000; ++i) {
        log.log("464", "refused " + std::to_string(i), Millis(i));
    }
    log.log("kick", "kicked", 5s);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"refused 0", "refused 1", "kicked"}));
    log.tick(59s);
    EXPECT_EQ(sink.lines.size(), 3u) << "nothing before the minute is over";
    log.tick(60s);
    ASSERT_EQ(sink.lines.size(), 4u);
    EXPECT_EQ(sink.lines[3], "9998 more like this in the last 60 s, the latest: refused 9999");
    log.tick(200s);
    EXPECT_EQ(sink.lines.size(), 4u) << "a count is told once";
    // After a report, a line of the same kind is written again.
    log.log("464", "again", 200s);
    EXPECT_EQ(sink.lines.back(), "again") << "a new minute starts with lines again";
}

}  // namespace

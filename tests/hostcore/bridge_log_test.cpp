// What a bridge logs: its time-stamped lines, and an event that fails without ending it.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/hostcore/guarded.h"
#include "tools/hostcore/stamped_log.h"

namespace {

// Must match whole: date, time, program name, colon, the line and one newline on stderr.
TEST(StampedLog, PutsTheLocalTimeAndTheProgramBeforeTheLine) {
    testing::internal::CaptureStderr();
    hostcore::writeStampedLog("ircbridge", "connected to irc.example.org:6697");
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(
        written, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ircbridge: connected to )"
                            R"(irc\.example\.org:6697\n)")))
        << written;
}

// guarded runs the work once and logs nothing on success; a thrown exception is logged with a
// prefix and not passed on.
TEST(EventGuard, LogsWhatTheWorkThrowsAndReturns) {
    std::vector<std::string> lines;
    const auto log = [&lines](const std::string& line) { lines.push_back(line); };
    int runs = 0;
    hostcore::guarded(log, [&runs] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(lines.empty());
    EXPECT_NO_THROW(hostcore::guarded(log, [] { throw std::runtime_error("no such player"); }));
    EXPECT_EQ(lines,
              std::vector<std::string>{"internal error, the bridge goes on: no such player"});
}

}  // namespace

/*
 * Checks that platform::guarded turns a failure inside a handler into one report message and stops
 * the handler at that point, and that SocketLibrary accepts versions from 1.1 up, sets errno on a
 * refusal and counts startups and releases.
 */
#include "platform/error_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>

#include "platform/socket_library.h"
#include "tests/support/recording_report.h"

namespace {

TEST(Guarded, AFailureEndsTheHandlerAndGoesToTheReport) {
    struct Row {
        const char* name;
        std::function<void()> fail;
        std::vector<std::string> want;
    };
    // A standard exception reports its what() text, even when empty; any other thrown value
    // reports kUnknownFailure; no throw reports nothing.
    const Row rows[] = {
        {"standard exception",
         [] { throw std::runtime_error("'12a' is not a valid integer value"); },
         {"'12a' is not a valid integer value"}},
        {"empty message", [] { throw std::runtime_error(""); }, {""}},
        {"anything else", [] { throw 42; }, {platform::kUnknownFailure}},
        {"no failure", [] {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingReport report;
        bool ranAfter = false;
        platform::guarded(report, [&] {
            row.fail();
            ranAfter = true;
        });
        EXPECT_EQ(report.messages, row.want);
        // ranAfter stays false whenever something was reported, so the throw ends the handler
        // before its later steps.
        EXPECT_EQ(ranAfter, row.want.empty());
    }
}

TEST(SocketLibrary, OffersVersionsFromOnePointOne) {
    struct Row {
        int major;
        int minor;
        int want;
    };
    const Row rows[] = {
        {2, 2, 0}, {1, 1, 0}, {3, 0, 0}, {1, 0, EPROTONOSUPPORT}, {0, 9, EPROTONOSUPPORT}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.major) + "." + std::to_string(row.minor));
        platform::SocketLibrary library;
        // Cleared first so the success rows prove that startup leaves errno at 0.
        errno = 0;
        EXPECT_EQ(library.startup(row.major, row.minor), row.want);
        EXPECT_EQ(errno, row.want);
        // A refused startup leaves nothing outstanding.
        EXPECT_EQ(library.outstanding(), row.want == 0 ? 1 : 0);
    }
}

TEST(SocketLibrary, ReleasesPairWithStartUps) {
    platform::SocketLibrary library;
    // A release with nothing outstanding returns false yet is counted: two startups and four
    // releases leave zero outstanding, never a negative count.
    EXPECT_FALSE(library.release());
    library.startup(2, 2);
    library.startup(2, 2);
    EXPECT_TRUE(library.release());
    EXPECT_TRUE(library.release());
    EXPECT_FALSE(library.release());
    EXPECT_EQ(library.startups(), 2);
    EXPECT_EQ(library.releases(), 4);
    EXPECT_EQ(library.outstanding(), 0);
}

}  // namespace

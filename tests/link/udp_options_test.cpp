/*
 * Checks the UDP endpoint's socket options object. With no socket (never opened, opened then
 * closed, or built with a null owner), every getter returns fixed values and setters change
 * nothing. On an open socket, the broadcast and route flags toggle, and each buffer size lands
 * between the requested size and twice it.
 */
#include <gtest/gtest.h>

#include "link/UDP.h"
#include "platform/socket_library.h"
#include "tests/support/recording_report.h"

namespace {

struct Values {
    std::int32_t broadcast;
    std::int32_t route;
    int sendBufSize;
    int recvBufSize;
};

// Takes all four getters at once, so one snapshot can be compared against the no-socket values.
Values read(const TSockOptions& options) {
    return {options.Broadcast(), options.Route(), options.SendBufSize(), options.RecvBufSize()};
}

void writeAll(TSockOptions& options) {
    options.SetBroadcast(-1);
    options.SetRoute(0);
    options.SetSendBufSize(4096);
    options.SetRecvBufSize(4096);
}

// The no-socket values are broadcast 0, route -1 and both buffer sizes -1. Each differs from what
// writeAll sets, so a write that took effect would show here.
void expectNoSocketValues(const TSockOptions& options) {
    const Values v = read(options);
    EXPECT_EQ(v.broadcast, 0);
    EXPECT_EQ(v.route, -1);
    EXPECT_EQ(v.sendBufSize, -1);
    EXPECT_EQ(v.recvBufSize, -1);
}

TEST(SockOptions, WithoutASocketReadFixedValuesAndIgnoreWrites) {
    platform::SocketLibrary library;
    RecordingReport report;
    TUDP never(library, report);
    TUDP closed(library, report);
    closed.Open();
    closed.Close();
    TSockOptions ownerless(nullptr);

    struct Row {
        const char* name;
        // A reference, so each row checks the endpoint's own options object rather than a copy.
        TSockOptions& options;
    };
    const Row rows[] = {
        {"never opened", never.sockOptions()},
        {"closed", closed.sockOptions()},
        {"no owner", ownerless},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectNoSocketValues(row.options);
        writeAll(row.options);
        expectNoSocketValues(row.options);
    }
}

TEST(SockOptions, ActOnTheOpenSocket) {
    platform::SocketLibrary library;
    RecordingReport report;
    TUDP udp(library, report);
    udp.Open();
    ASSERT_NE(udp.handle(), -1);
    TSockOptions& options = udp.sockOptions();

    EXPECT_EQ(options.Broadcast(), 0);
    EXPECT_EQ(options.Route(), -1);
    options.SetBroadcast(-1);
    EXPECT_NE(options.Broadcast(), 0);
    options.SetBroadcast(0);
    EXPECT_EQ(options.Broadcast(), 0);

    options.SetRoute(0);
    EXPECT_EQ(options.Route(), 0);
    options.SetRoute(-1);
    EXPECT_EQ(options.Route(), -1);

    // The system keeps room for its bookkeeping: it may double what it is given.
    const int before = options.RecvBufSize();
    options.SetRecvBufSize(4096);
    // Requires the size to change, so this test takes the default receive buffer to differ from
    // 4096.
    EXPECT_NE(options.RecvBufSize(), before);
    EXPECT_GE(options.RecvBufSize(), 4096);
    EXPECT_LE(options.RecvBufSize(), 2 * 4096);
    options.SetSendBufSize(8192);
    EXPECT_GE(options.SendBufSize(), 8192);
    EXPECT_LE(options.SendBufSize(), 2 * 8192);
}

}  // namespace

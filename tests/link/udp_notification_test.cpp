/*
 * Feeds hand-made socket messages to TUDP's notification window with send and checks which handler
 * each event raises and whether the endpoint stays connected. Each case opens a fresh endpoint and
 * waits until it reports Connected before sending, since opening completes through the event loop.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "link/UDP.h"
#include "platform/socket_library.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_report.h"

namespace {

using platform::kSocketMessage;

struct Row {
    const char* name;
    platform::WindowMessage message;
    int lastError;  // the thread's last socket error when the message arrives
    bool wantConnected;
    int wantReady;
    int wantClose;
    std::vector<int> wantErrors;
};

// The events of one socket message, on an endpoint that is connected and sees everything.
TEST(UdpNotification, EachEventDoesItsOwnThing) {
    // Only the close without an error disconnects, and the handle stays open in every row.
    const Row rows[] = {
        // The code OnError gets is the thread's, not the one the message carries.
        {"closed with an error", {kSocketMessage, 0, 32, ECONNRESET}, EIO, true, 0, 0, {EIO}},
        {"error while the thread has none", {kSocketMessage, 0, 2, ENETDOWN}, 0, true, 0, 0, {}},
        {"closed", {kSocketMessage, 0, 32, 0}, 0, false, 0, 1, {}},
        {"writable", {kSocketMessage, 0, 2, 0}, 0, true, 1, 0, {}},
        {"another event", {kSocketMessage, 0, 8, 0}, 0, true, 0, 0, {}},
        {"another message", {0x400, 0, 32, 0}, 0, true, 0, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform::SocketLibrary library;
        RecordingReport report;
        TUDP udp(library, report);
        udp.Open();
        ASSERT_TRUE(waitUntil([&] { return udp.Connected(); }));
        int ready = 0;
        int closed = 0;
        std::vector<int> errors;
        udp.OnReady = [&](TUDP&) { ++ready; };
        udp.OnClose = [&](TUDP&) { ++closed; };
        udp.OnError = [&](TUDP&, int code) { errors.push_back(code); };

        // Stands for the thread's last socket error, which OnError receives in place of the code
        // in the message; with errno 0 a message carrying an error raises nothing.
        errno = row.lastError;
        EXPECT_EQ(udp.window().send(row.message), 0);
        EXPECT_EQ(udp.Connected(), row.wantConnected);
        EXPECT_EQ(ready, row.wantReady);
        EXPECT_EQ(closed, row.wantClose);
        EXPECT_EQ(errors, row.wantErrors);
        EXPECT_NE(udp.handle(), -1);
    }
}

// With no handlers assigned the same messages raise nothing and report nothing, and even a close
// without an error leaves the endpoint connected.
TEST(UdpNotification, UnassignedEventsAreNotRaised) {
    platform::SocketLibrary library;
    RecordingReport report;
    TUDP udp(library, report);
    udp.Open();
    ASSERT_TRUE(waitUntil([&] { return udp.Connected(); }));
    errno = EIO;
    udp.window().send({kSocketMessage, 0, 32, EIO});
    udp.window().send({kSocketMessage, 0, 32, 0});
    udp.window().send({kSocketMessage, 0, 2, 0});
    udp.window().send({kSocketMessage, 0, 1, 0});
    EXPECT_TRUE(report.messages.empty());
    EXPECT_TRUE(udp.Connected());
}

// A readable message with nothing waiting is a failed receive, reported with the system's code.
TEST(UdpNotification, ReadableWithNothingWaitingReportsTheReceiveError) {
    platform::SocketLibrary library;
    RecordingReport report;
    TUDP udp(library, report);
    std::vector<int> errors;
    int received = 0;
    udp.OnError = [&](TUDP&, int code) { errors.push_back(code); };
    udp.OnDataReceived = [&](TUDP&, const std::string&, const std::string&, int) { ++received; };
    udp.Open();
    ASSERT_TRUE(waitUntil([&] { return udp.Connected(); }));
    // The message names the endpoint's own handle with no datagram waiting, so the receive fails
    // with EAGAIN, OnError gets that code, and OnDataReceived is never called.
    udp.window().send({kSocketMessage, udp.handle(), 1, 0});
    EXPECT_EQ(errors, std::vector<int>{EAGAIN});
    EXPECT_EQ(received, 0);
}

}  // namespace

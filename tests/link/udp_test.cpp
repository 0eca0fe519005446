/*
 * Drives a UDP endpoint through the Qt event loop against a loopback peer in the same process. The
 * fixture owns the endpoint, a socket library that counts startups and releases, a report that
 * collects handler failures, and vectors that the data and error handlers fill. The tests cover:
 * the wait for the writable notification before sending, whole-datagram delivery, address checks
 * at each send, exceptions, nested loops and closes inside handlers, batched reads under a flood,
 * and library counts across Open, Close, destruction and the log-off query. Most tests start with
 * openConnected, since sends made before Connected go nowhere.
 */
#include "link/UDP.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/socket_library.h"
#include "tests/support/event_loop.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/recording_report.h"

namespace {

using namespace std::chrono_literals;

// One delivery as the data handler saw it: the payload, the sender's address and the sender's
// port.
struct Received {
    std::string data;
    std::string fromIP;
    int port = 0;
};

class UdpEndpoint : public ::testing::Test {
protected:
    /// Opens on a port of the system's choosing, waits for it to become sendable and aims it
    /// at the peer.
    void openConnected(TUDP& endpoint) {
        endpoint.Open();
        ASSERT_NE(endpoint.handle(), -1) << "open failed with errno " << endpoint.openError();
        // Connected turns true only once the writable notification has been handled, so the loop
        // must run before any send counts.
        ASSERT_TRUE(waitUntil([&] { return endpoint.Connected(); }));
        endpoint.setRemote("127.0.0.1", peer.port());
    }

    // Replaces any earlier data handler; deliveries are appended to received in arrival order.
    void recordData() {
        udp.OnDataReceived = [this](TUDP&, const std::string& data, const std::string& fromIP,
                                    int port) {
            received.push_back({data, fromIP, port});
        };
    }
    void recordErrors(TUDP& endpoint) {
        endpoint.OnError = [this](TUDP&, int code) { errors.push_back(code); };
    }

    // The port the system bound the socket to. It changes at each Open, so tests read it again
    // after reopening.
    std::uint16_t port() const { return boundPort(udp.handle()); }

    platform::SocketLibrary library;
    RecordingReport report;
    TUDP udp{library, report};
    LoopbackSocket peer;
    std::vector<Received> received;
    std::vector<int> errors;
};

TEST_F(UdpEndpoint, StartsClosedWithDefaults) {
    EXPECT_FALSE(udp.Connected());
    EXPECT_EQ(udp.handle(), -1);
    EXPECT_EQ(udp.LocalPort(), 0);
    EXPECT_EQ(udp.RemotePort(), 0);
    EXPECT_EQ(udp.RemoteHost(), "127.0.0.1");
}

// The first sends must wait for the socket to say it can send; until then nothing goes out.
TEST_F(UdpEndpoint, SendsNothingBeforeTheWritableNotification) {
    udp.Open();
    udp.setRemote("127.0.0.1", peer.port());
    // Before Connected, SendText returns 0, neither a byte count nor -1.
    EXPECT_EQ(udp.SendText("early"), 0);
    ASSERT_TRUE(waitUntil([&] { return udp.Connected(); }));
    // Checked only after Connected became true, so a send held back until the notification would
    // already have reached the peer.
    EXPECT_FALSE(peer.tryReceive().has_value());
}

TEST_F(UdpEndpoint, ReadyIsRaisedWhenTheSocketCanSend) {
    int ready = 0;
    udp.OnReady = [&](TUDP& sender) {
        EXPECT_EQ(&sender, &udp);
        EXPECT_TRUE(sender.Connected());
        ++ready;
    };
    udp.Open();
    // Open itself does not raise OnReady; it comes later, from the loop.
    EXPECT_EQ(ready, 0);
    ASSERT_TRUE(waitUntil([&] { return ready > 0; }));
    // Draining after the first call lets a second OnReady, if one were queued, be counted.
    drainEvents();
    EXPECT_EQ(ready, 1);
}

TEST_F(UdpEndpoint, DatagramsArriveWhole) {
    struct Row {
        const char* name;
        std::string bytes;
    };
    // An empty datagram, one with zero bytes inside, and one of 8000 bytes: each must arrive with
    // its exact length and content.
    const Row rows[] = {
        {"empty datagram", ""},
        {"zero bytes inside", std::string("\x05\x00\x00\x00\xcf\x00", 6)},
        {"large", std::string(8000, '\xe0')},
    };
    recordData();
    openConnected(udp);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so front() is this row's datagram.
        received.clear();
        ASSERT_TRUE(peer.sendTo(port(), row.bytes));
        ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
        EXPECT_EQ(received.front().data, row.bytes);
        EXPECT_EQ(received.front().fromIP, "127.0.0.1");
        // The reported port is the one the peer sent from.
        EXPECT_EQ(received.front().port, peer.port());
    }
}

TEST_F(UdpEndpoint, SendsOneDatagramToTheRemote) {
    openConnected(udp);
    const std::string bytes("\x32\x00\x00\x00text", 8);
    // The result is the byte count, 8 here, zero bytes included.
    EXPECT_EQ(udp.SendText(bytes), 8);
    const auto got = receiveWhileLooping(peer);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, bytes);
    // The peer sees the endpoint's bound port as the source, so sends leave from the same socket
    // that receives.
    EXPECT_EQ(got->port, port());
}

// The remote address is read at each send, so a changed RemoteHost takes effect at once.
TEST_F(UdpEndpoint, AnAddressThatIsNoDottedIPv4FailsTheSend) {
    // A name, a short dotted form, an octet above 255 and an empty string: none is a four-part
    // dotted IPv4 address.
    const char* hosts[] = {"localhost", "127.1", "256.0.0.1", ""};
    recordErrors(udp);
    openConnected(udp);
    for (const char* host : hosts) {
        SCOPED_TRACE(host);
        errors.clear();
        udp.SetRemoteHost(host);
        EXPECT_EQ(udp.SendText("x"), -1);
        // Each bad host makes SendText return -1 and raises EINVAL through OnError exactly once.
        EXPECT_EQ(errors, std::vector<int>{EINVAL});
    }
    // A valid host afterwards shows that the failures left the socket usable.
    udp.SetRemoteHost("127.0.0.1");
    EXPECT_EQ(udp.SendText("x"), 1);
    EXPECT_TRUE(receiveWhileLooping(peer).has_value());
}

// The data handler sends its answers while the receive still holds the lock.
TEST_F(UdpEndpoint, TheDataHandlerCanSend) {
    udp.OnDataReceived = [](TUDP& sender, const std::string& data, const std::string&, int) {
        // The answer is the 5-byte prefix plus the payload: 9 bytes for ping.
        EXPECT_EQ(sender.SendText("echo:" + data), 5 + static_cast<int>(data.size()));
    };
    openConnected(udp);
    ASSERT_TRUE(peer.sendTo(port(), "ping"));
    const auto got = receiveWhileLooping(peer);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "echo:ping");
}

TEST_F(UdpEndpoint, AFailingDataHandlerGoesToTheReportAndTheNextDatagramStillArrives) {
    struct Row {
        const char* name;
        std::function<void()> fail;
        std::string message;
    };
    // One row throws a std::exception, whose message is reported; the other throws a plain int,
    // reported as kUnknownFailure.
    const Row rows[] = {
        {"standard exception", [] { throw std::runtime_error("no such word list"); },
         "no such word list"},
        {"anything else", [] { throw 7; }, platform::kUnknownFailure},
    };
    openConnected(udp);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        report.messages.clear();
        received.clear();
        // Set again for each row, so only the first datagram of each row throws.
        bool failNext = true;
        udp.OnDataReceived = [&](TUDP&, const std::string& data, const std::string& fromIP,
                                 int port) {
            // exchange returns true once and false afterwards, so only "first" fails.
            if (std::exchange(failNext, false)) {
                row.fail();
            }
            received.push_back({data, fromIP, port});
        };
        // Both wait in the socket, so they are taken in the same turn of the loop.
        ASSERT_TRUE(peer.sendTo(port(), "first"));
        ASSERT_TRUE(peer.sendTo(port(), "second"));
        ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
        // Exactly one report message: the failure was caught and logged once, not passed on.
        EXPECT_EQ(report.messages, std::vector<std::string>{row.message});
        // "second" arrived although "first" threw in the same turn, so reading went on after the
        // failure.
        EXPECT_EQ(received.front().data, "second");
    }

    // The lock is free: another thread's send does not wait for this one.
    std::atomic<int> sent{-2};
    std::thread sender([&] { sent = udp.SendText("from elsewhere"); });
    const bool finished = waitUntil([&] { return sent != -2; }, 2s);
    // On timeout the thread may stay blocked, so it is detached rather than joined, which would
    // hang the test.
    if (!finished) {
        sender.detach();
        FAIL() << "the lock was left held";
    }
    sender.join();
    // 14 is the byte length of "from elsewhere".
    EXPECT_EQ(sent, 14);
}

// A flood must not starve the timer and the window: the loop gets a turn between batches.
TEST_F(UdpEndpoint, AFloodIsTakenInTurnsWithTheRestOfTheLoop) {
    // Two full batches plus 8 more, so at least three wakes are needed and the queued call has
    // batch boundaries at which to run.
    constexpr int kFlood = 2 * TUDP::kReadsPerWake + 8;
    QObject context;
    std::size_t seenByTheOtherEvent = 0;
    bool posted = false;
    udp.OnDataReceived = [&](TUDP&, const std::string& data, const std::string&, int) {
        received.push_back({data, {}, 0});
        // Only the first delivery posts the queued call, which records how many datagrams had
        // arrived when the loop got its turn.
        if (!std::exchange(posted, true)) {
            QMetaObject::invokeMethod(
                &context, [&] { seenByTheOtherEvent = received.size(); }, Qt::QueuedConnection);
        }
    };
    openConnected(udp);
    for (int i = 0; i < kFlood; ++i) {
        ASSERT_TRUE(peer.sendTo(port(), std::to_string(i)));
    }
    ASSERT_TRUE(waitUntil([&] { return received.size() == kFlood; }));
    // Above 0 and below kFlood: the queued call ran after the first batch and before the flood was
    // fully read.
    EXPECT_GT(seenByTheOtherEvent, 0u);
    EXPECT_LT(seenByTheOtherEvent, static_cast<std::size_t>(kFlood));
    // Order is kept across batches.
    for (int i = 0; i < kFlood; ++i) {
        EXPECT_EQ(received[static_cast<std::size_t>(i)].data, std::to_string(i));
    }
}

// A handler that runs a nested event loop must not be entered again from inside it.
TEST_F(UdpEndpoint, AHandlerInANestedLoopIsNotEnteredAgain) {
    int depth = 0;
    int deepest = 0;
    udp.OnDataReceived = [&](TUDP&, const std::string& data, const std::string&, int) {
        // depth counts handler frames on the stack; deepest stays 1 only if the nested loop never
        // re-entered the handler.
        deepest = std::max(deepest, ++depth);
        received.push_back({data, {}, 0});
        // Runs the loop while datagrams still wait in the socket, which is the chance for a
        // re-entrant call.
        drainEvents();
        --depth;
    };
    openConnected(udp);
    for (const char* data : {"one", "two", "three"}) {
        ASSERT_TRUE(peer.sendTo(port(), data));
    }
    ASSERT_TRUE(waitUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(received[2].data, "three");
    // The notifier paused inside the nested loop is live again afterwards.
    ASSERT_TRUE(peer.sendTo(port(), "four"));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 4; }));
}

// The socket a handler closes is read no further, though more datagrams were waiting in it.
TEST_F(UdpEndpoint, AHandlerThatClosesTheSocketEndsItsTurn) {
    udp.OnDataReceived = [&](TUDP& sender, const std::string& data, const std::string&, int) {
        received.push_back({data, {}, 0});
        // Closes from inside the handler, while "two" and "three" are still waiting.
        sender.Close();
    };
    openConnected(udp);
    const std::uint16_t first = port();
    for (const char* data : {"one", "two", "three"}) {
        ASSERT_TRUE(peer.sendTo(first, data));
    }
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    // Gives any further read turn its chance, so a second delivery would be counted.
    drainEvents();
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(udp.handle(), -1);

    // The reopened socket binds a new port, which port() reads again.
    recordData();
    openConnected(udp);
    ASSERT_TRUE(peer.sendTo(port(), "again"));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[1].data, "again");
}

TEST_F(UdpEndpoint, OpenWhileConnectedClosesReleasesOnceAndOpensAnew) {
    recordData();
    openConnected(udp);
    ASSERT_EQ(library.releases(), 0);
    // Open on an open endpoint closes first: one release, a second startup, and one startup still
    // outstanding.
    udp.Open();
    EXPECT_EQ(library.releases(), 1);
    EXPECT_EQ(library.startups(), 2);
    EXPECT_EQ(library.outstanding(), 1);
    EXPECT_NE(udp.handle(), -1);
    // The new socket again waits for its writable notification.
    EXPECT_FALSE(udp.Connected());
    ASSERT_TRUE(waitUntil([&] { return udp.Connected(); }));
    ASSERT_TRUE(peer.sendTo(port(), "again"));
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received.front().data, "again");
}

TEST_F(UdpEndpoint, CloseReleasesTheLibraryOnEveryCall) {
    openConnected(udp);
    udp.Close();
    EXPECT_EQ(udp.handle(), -1);
    EXPECT_FALSE(udp.Connected());
    udp.Close();
    // Two Close calls make two releases, although the second had no socket to close.
    EXPECT_EQ(library.releases(), 2);
    // A closed endpoint's send returns 0, the same as before the first notification.
    EXPECT_EQ(udp.SendText("after close"), 0);
}

TEST_F(UdpEndpoint, ANeverOpenedEndpointIsDestroyedWithoutTheSocketLibrary) {
    { TUDP unused(library, report); }
    EXPECT_EQ(library.startups(), 0);
    EXPECT_EQ(library.releases(), 0);
}

// A socket opened but not yet sendable must not outlive its endpoint.
TEST_F(UdpEndpoint, DestroyClosesASocketStillWaitingToSend) {
    int handle = -1;
    {
        TUDP waiting(library, report);
        waiting.Open();
        handle = waiting.handle();
        ASSERT_NE(handle, -1);
        ASSERT_FALSE(waiting.Connected());
    }
    // fcntl fails on a descriptor that is no longer open, showing that the destructor closed it.
    EXPECT_EQ(::fcntl(handle, F_GETFD), -1);
    EXPECT_EQ(library.outstanding(), 0);
    drainEvents();  // the writable notification queued for it must go nowhere
}

// After the system's log-off query the socket stays closed, even when the log-off is cancelled.
TEST_F(UdpEndpoint, TheLogOffQueryClosesTheSocketForGood) {
    recordData();
    openConnected(udp);
    const std::uint16_t oldPort = port();
    // The endpoint answers the query with true and closes at once, before any decision on the
    // log-off.
    EXPECT_TRUE(udp.window().queryEndSession());
    EXPECT_EQ(udp.handle(), -1);
    EXPECT_FALSE(udp.Connected());
    EXPECT_EQ(library.outstanding(), 0);

    // A datagram to the old port is not delivered and does not reopen the socket.
    ASSERT_TRUE(peer.sendTo(oldPort, "too late"));
    drainEvents();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(udp.handle(), -1);
    EXPECT_EQ(udp.SendText("x"), 0);
}

TEST_F(UdpEndpoint, ATakenPortLeavesNoSocketAndTheError) {
    TUDP holder(library, report);
    holder.Open();
    ASSERT_NE(holder.handle(), -1);
    recordErrors(udp);
    // Binding to the port another socket holds makes Open fail.
    udp.SetLocalPort(boundPort(holder.handle()));
    udp.Open();
    EXPECT_EQ(udp.handle(), -1);
    // The bind error stays readable through openError and reaches OnError once.
    EXPECT_EQ(udp.openError(), EADDRINUSE);
    EXPECT_EQ(errors, std::vector<int>{EADDRINUSE});
    EXPECT_EQ(library.outstanding(), 1);  // the holder's
    drainEvents();
    // The failed socket never gets a writable notification that would set Connected.
    EXPECT_FALSE(udp.Connected());
    // An open failure is not a handler failure, so nothing reaches the report.
    EXPECT_TRUE(report.messages.empty());
}

TEST_F(UdpEndpoint, ASuccessfulOpenClearsTheOpenError) {
    TUDP holder(library, report);
    holder.Open();
    udp.SetLocalPort(boundPort(holder.handle()));
    udp.Open();
    ASSERT_NE(udp.openError(), 0);
    // Port 0 lets the system choose, so this Open succeeds and clears the error.
    udp.SetLocalPort(0);
    udp.Open();
    EXPECT_EQ(udp.openError(), 0);
    EXPECT_NE(udp.handle(), -1);
}

}  // namespace

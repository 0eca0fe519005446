/*
 * Checks that NotificationWindow hands posted, sent and socket-event messages to a single
 * procedure, one at a time and in order. Recorder plays the procedure, recording each message and
 * how deeply its delivery nests; settle posts a marker and runs the loop until it comes back, so
 * everything queued earlier has been delivered. The tests cover registering sockets with
 * selectEvents, cancelling them, synchronous send and the end-session query.
 */
#include "platform/notification_window.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/event_loop.h"
#include "tests/support/loopback_socket.h"

namespace {

using platform::kReadEvent;
using platform::kSocketMessage;
using platform::kWriteEvent;
using platform::NotificationWindow;
using platform::WindowMessage;

constexpr unsigned kSentinel = 0x401;

/// Records what the window delivers and how deeply deliveries nest.
struct Recorder {
    std::vector<WindowMessage> messages;
    // depth counts deliveries in progress and deepest keeps its peak, so a re-entered procedure
    // shows as deepest above 1.
    int depth = 0;
    int deepest = 0;
    // Runs during each delivery while depth is raised; a test sets it to post or pump events from
    // inside the procedure.
    std::function<void(const WindowMessage&)> inside = [](const WindowMessage&) {};

    long operator()(const WindowMessage& message) {
        ++depth;
        deepest = std::max(deepest, depth);
        messages.push_back(message);
        inside(message);
        --depth;
        return 0;
    }
    bool saw(unsigned id) const {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const WindowMessage& m) { return m.id == id; });
    }
    // Counts only socket messages carrying the given event.
    long count(int event) const {
        return std::count_if(messages.begin(), messages.end(), [&](const WindowMessage& m) {
            return m.id == kSocketMessage && m.event == event;
        });
    }
};

class Window : public ::testing::Test {
protected:
    /// Posts a marker and runs the loop until it arrives: everything queued before has come.
    void settle() {
        // The marker uses socket -1, so it cannot match a registered socket.
        window.post({kSentinel, -1, 0, 0});
        ASSERT_TRUE(waitUntil([&] { return recorder.saw(kSentinel); }));
        // The marker is removed so tests see only the messages they caused.
        recorder.messages.erase(
            std::remove_if(recorder.messages.begin(), recorder.messages.end(),
                           [](const WindowMessage& m) { return m.id == kSentinel; }),
            recorder.messages.end());
    }

    Recorder recorder;
    // recorder is declared before window, so it exists before the window can deliver to it and is
    // destroyed after it.
    NotificationWindow window{[this](const WindowMessage& m) { return recorder(m); }};
    LoopbackSocket receiver;
    LoopbackSocket sender;
};

// A handler that runs a nested event loop must not be entered again from inside it.
TEST_F(Window, DeliversOneMessageAtATime) {
    // Delivering 0x402 posts 0x404 and then pumps the loop from inside the procedure; the window
    // must hold 0x403 and 0x404 until the procedure returns, so deepest stays 1 and the order is
    // 0x402, 0x403, 0x404.
    recorder.inside = [&](const WindowMessage& m) {
        if (m.id == 0x402) {
            window.post({0x404, -1, 0, 0});
        }
        drainEvents();
    };
    window.post({0x402, -1, 0, 0});
    window.post({0x403, -1, 0, 0});
    ASSERT_TRUE(waitUntil([&] { return recorder.messages.size() == 3; }));
    EXPECT_EQ(recorder.deepest, 1);
    EXPECT_EQ(recorder.messages[0].id, 0x402u);
    EXPECT_EQ(recorder.messages[1].id, 0x403u);
    EXPECT_EQ(recorder.messages[2].id, 0x404u);
}

TEST_F(Window, ReportsWritableOnceAfterRegistering) {
    ASSERT_EQ(window.selectEvents(receiver.handle(), kReadEvent | kWriteEvent), 0);
    // Registering delivers nothing by itself; the write event comes through the loop.
    EXPECT_TRUE(recorder.messages.empty());
    settle();
    // Two settles give a repeated write event the chance to show; there is exactly one, and no
    // read event since nothing was sent.
    settle();
    ASSERT_EQ(recorder.count(kWriteEvent), 1);
    EXPECT_EQ(recorder.messages.front().socket, receiver.handle());
    EXPECT_EQ(recorder.count(kReadEvent), 0);
}

TEST_F(Window, RegisteringMakesTheSocketNonBlocking) {
    const int handle = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_EQ(window.selectEvents(handle, kReadEvent), 0);
    // Registering switches the socket to non-blocking mode.
    EXPECT_NE(::fcntl(handle, F_GETFL) & O_NONBLOCK, 0);
    window.cancel(handle);
    ::close(handle);
}

TEST_F(Window, RegisteringAClosedSocketFails) {
    const int handle = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ::close(handle);
    errno = 0;
    // A closed handle is refused with -1 and errno EBADF, and nothing is queued for it afterwards.
    EXPECT_EQ(window.selectEvents(handle, kReadEvent | kWriteEvent), -1);
    EXPECT_EQ(errno, EBADF);
    settle();
    EXPECT_TRUE(recorder.messages.empty());
}

// A closed socket's number may be handed out again: nothing queued for it may arrive.
TEST_F(Window, NothingArrivesForACancelledOrReplacedSocket) {
    struct Row {
        const char* name;
        std::function<void(NotificationWindow&, int handle, int other)> change;
        int wantSocket;  // -1: no socket message at all
    };
    const Row rows[] = {
        {"cancelled", [](NotificationWindow& w, int h, int) { w.cancel(h); }, -1},
        {"replaced", [](NotificationWindow& w, int, int o) { w.selectEvents(o, kWriteEvent); },
         sender.handle()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        recorder.messages.clear();
        ASSERT_EQ(window.selectEvents(receiver.handle(), kReadEvent | kWriteEvent), 0);
        // A datagram is left unread on receiver so that a read event is pending when the
        // registration changes.
        ASSERT_TRUE(sender.sendTo(receiver.port(), "unread"));
        // In the replaced row, registering sender leaves a single message, for sender, and none
        // for receiver.
        row.change(window, receiver.handle(), sender.handle());
        settle();
        settle();
        for (const WindowMessage& m : recorder.messages) {
            EXPECT_EQ(m.socket, row.wantSocket);
        }
        EXPECT_EQ(recorder.messages.size(), row.wantSocket == -1 ? 0u : 1u);
        // Cancelling sender and draining receiver lets the next row start with no registration and
        // no unread datagram.
        window.cancel(sender.handle());
        while (receiver.tryReceive()) {
        }
    }
}

TEST_F(Window, SentMessagesArriveAtOnce) {
    // send delivers before it returns, without running the event loop.
    window.send({kSocketMessage, 3, platform::kCloseEvent, 0});
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].event, platform::kCloseEvent);
}

TEST(WindowQuery, TheLogOffQueryGoesOnWhenTheProcedureAnswersOne) {
    const struct {
        long answer;
        bool want;
    } rows[] = {{1, true}, {0, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        unsigned seen = 0;
        NotificationWindow window([&](const WindowMessage& m) {
            seen = m.id;
            return row.answer;
        });
        // queryEndSession passes kQueryEndSession to the procedure and returns true only when it
        // answers 1.
        EXPECT_EQ(window.queryEndSession(), row.want);
        EXPECT_EQ(seen, platform::kQueryEndSession);
    }
}

}  // namespace

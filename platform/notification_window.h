#pragma once

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>

namespace platform {

/// Message numbers the window procedure sees.
inline constexpr unsigned kSocketMessage = 0x500;
inline constexpr unsigned kQueryEndSession = 0x0011;

/// Socket event codes (bits) of a socket message.
inline constexpr int kReadEvent = 1;
inline constexpr int kWriteEvent = 2;
inline constexpr int kCloseEvent = 32;

struct WindowMessage {
    unsigned id = 0;
    int socket = -1;
    int event = 0;
    int error = 0;
};

/// The window procedure: the message's answer, 0 unless the message asks for one.
using WindowProcedure = std::function<long(const WindowMessage&)>;

/// A hidden window that receives the system's messages in the event loop, one at a time on the
/// loop's thread. Of a socket's readiness it reports the writable event; a socket's owner
/// watches for readable itself and sends the window the readable message as it sees it.
/// The procedure must not throw.
class NotificationWindow {
public:
    explicit NotificationWindow(WindowProcedure procedure);
    ~NotificationWindow();
    NotificationWindow(const NotificationWindow&) = delete;
    NotificationWindow& operator=(const NotificationWindow&) = delete;

    /// Reports the socket's writable event as kSocketMessage from now on, in place of any
    /// socket registered before, and makes the socket non-blocking. The writable event is
    /// reported once, soon after. Returns 0, or -1 with errno set.
    int selectEvents(int socket, int events);
    /// Stops reporting for the socket; messages already queued for it are dropped.
    void cancel(int socket);

    /// Delivers at once, as the system does with a message it sends.
    long send(const WindowMessage& message);
    /// Queues for the event loop.
    void post(const WindowMessage& message);
    /// The system's query before log-off or shutdown; true when the answer lets it go on.
    bool queryEndSession();

private:
    struct Queued {
        WindowMessage message;
        bool tied;  // to the registration it was queued under
        std::uint64_t registration;
    };

    void enqueue(Queued item);
    void schedule();
    void deliverNext();
    long dispatch(const WindowMessage& message);

    WindowProcedure m_procedure;
    QObject m_context;
    int m_socket = -1;
    // Bumped at each registration change, so that nothing queued for an old socket arrives.
    std::uint64_t m_registration = 0;
    std::deque<Queued> m_queue;
    bool m_scheduled = false;
    bool m_dispatching = false;
};

}  // namespace platform

/*
 * Imitates a hidden message window on Qt's event loop. send calls the procedure at once, while
 * post and socket registration queue messages that deliverNext hands over one per loop turn
 * through a queued call on m_context. selectEvents keeps one socket at a time, makes it
 * non-blocking and queues a single writable message tied to the current registration number;
 * cancel bumps that number, so anything queued for the old socket is skipped. dispatch marks the
 * window busy, so a delivery that arrives inside a nested loop waits for the outer one.
 */
#include "platform/notification_window.h"

#include <fcntl.h>

#include <utility>

namespace platform {

NotificationWindow::NotificationWindow(WindowProcedure procedure)
    : m_procedure(std::move(procedure)) {}

NotificationWindow::~NotificationWindow() = default;

int NotificationWindow::selectEvents(int socket, int events) {
    // Cancelling first makes anything queued for the earlier socket stale, even when events is 0.
    cancel(m_socket);
    if (events == 0) {
        return 0;
    }
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags == -1 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == -1) {
        return -1;
    }
    m_socket = socket;
    // A datagram socket can send at once; a write notifier would fire on every loop turn.
    if ((events & kWriteEvent) != 0) {
        enqueue({{kSocketMessage, socket, kWriteEvent, 0}, true, m_registration});
    }
    return 0;
}

void NotificationWindow::cancel(int socket) {
    if (socket == -1 || socket != m_socket) {
        return;
    }
    m_socket = -1;
    ++m_registration;
}

long NotificationWindow::send(const WindowMessage& message) {
    return dispatch(message);
}

void NotificationWindow::post(const WindowMessage& message) {
    enqueue({message, false, 0});
}

bool NotificationWindow::queryEndSession() {
    return send({kQueryEndSession, -1, 0, 0}) != 0;
}

void NotificationWindow::enqueue(Queued item) {
    m_queue.push_back(item);
    schedule();
}

void NotificationWindow::schedule() {
    if (m_scheduled) {
        return;
    }
    m_scheduled = true;
    QMetaObject::invokeMethod(
        &m_context, [this] { deliverNext(); }, Qt::QueuedConnection);
}

void NotificationWindow::deliverNext() {
    m_scheduled = false;
    // A handler that runs a nested event loop gets nothing more until it returns; the
    // outer delivery schedules the rest.
    if (m_dispatching) {
        return;
    }
    while (!m_queue.empty()) {
        const Queued item = m_queue.front();
        m_queue.pop_front();
        if (item.tied && item.registration != m_registration) {
            continue;
        }
        dispatch(item.message);
        break;
    }
    if (!m_queue.empty()) {
        schedule();
    }
}

long NotificationWindow::dispatch(const WindowMessage& message) {
    struct Restore {
        bool& flag;
        bool saved;
        ~Restore() { flag = saved; }
    } restore{m_dispatching, m_dispatching};
    m_dispatching = true;
    return m_procedure(message);
}

}  // namespace platform

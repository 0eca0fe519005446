#include "platform/notification_window.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>

#include <utility>

namespace platform {

NotificationWindow::NotificationWindow(WindowProcedure procedure)
    : m_procedure(std::move(procedure)) {}

NotificationWindow::~NotificationWindow() = default;

int NotificationWindow::selectEvents(int socket, int events) {
    cancel(m_socket);
    if (events == 0) {
        return 0;
    }
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags == -1 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == -1) {
        return -1;
    }
    m_socket = socket;
    if ((events & kReadEvent) != 0) {
        m_reader = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
        QObject::connect(m_reader.get(), &QSocketNotifier::activated, &m_context,
                         [this] { readable(); });
    }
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
    m_reader.reset();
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

void NotificationWindow::readable() {
    // Quiet until this message has been handled, as the system is until the next receive.
    m_reader->setEnabled(false);
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = 0;
    }
    enqueue({{kSocketMessage, m_socket, kReadEvent, error}, true, m_registration});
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
        if (item.tied && item.message.event == kReadEvent && item.registration == m_registration &&
            m_reader) {
            m_reader->setEnabled(true);
        }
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

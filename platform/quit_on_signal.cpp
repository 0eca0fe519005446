/*
 * Turns the three quit signals into QCoreApplication::quit through a signalfd watched by a
 * QSocketNotifier. blockSignals must run before the signals arrive and before other threads start,
 * so that they stay pending for the signalfd instead of ending the process.
 */
#include "platform/quit_on_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/signalfd.h>
#include <unistd.h>
#include <csignal>

namespace {

sigset_t quitSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void QuitOnSignal::blockSignals() {
    const sigset_t set = quitSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QuitOnSignal::QuitOnSignal() {
    const sigset_t set = quitSignals();
    m_fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        signalfd_siginfo info{};
        // Draining every pending signal keeps the notifier from firing again for ones already
        // seen.
        while (::read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        QCoreApplication::quit();
    });
}

QuitOnSignal::~QuitOnSignal() {
    m_notifier.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

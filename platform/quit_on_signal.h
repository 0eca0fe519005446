#pragma once

#include <memory>

class QSocketNotifier;

/// Ends the event loop on SIGTERM, SIGINT or SIGHUP, so that a stopped bot still closes its
/// socket and releases everything as when its window is closed. The signals arrive through a
/// signalfd on the loop's thread; no handler runs at signal time.
class QuitOnSignal {
public:
    /// Blocks the signals for the calling thread and the threads it starts later.
    static void blockSignals();

    QuitOnSignal();
    ~QuitOnSignal();
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

private:
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

#include "platform/quit_on_signal.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A stopped bot (SIGTERM from a service manager or a test) must leave through the event
// loop, so that the window's end closes the socket as a closed window does.
TEST(QuitOnSignal, TermEndsTheEventLoopNormally) {
    QuitOnSignal::blockSignals();
    {
        QuitOnSignal quit;
        // The fallback dies with this scope, so it cannot end a later test's loop.
        QObject scope;
        QTimer::singleShot(0, &scope, [] { std::raise(SIGTERM); });
        QTimer::singleShot(10000, &scope, [] { QCoreApplication::exit(1); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

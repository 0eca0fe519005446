/*
 * Runs the Qt event loop while tests wait: waitUntil checks its condition between 5 ms runs of the
 * loop, and receiveWhileLooping uses it to poll a socket.
 */
#include "tests/support/event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

void runLoopFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // The condition is checked before the loop first runs, so a condition that already holds
    // returns at once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        runLoopFor(std::chrono::milliseconds(5));
    }
    return true;
}

void drainEvents() {
    // A fixed 20 rounds, so events posted during one round are also handled.
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
    }
}

std::optional<Datagram> receiveWhileLooping(const LoopbackSocket& socket,
                                            std::chrono::milliseconds wait) {
    std::optional<Datagram> got;
    waitUntil([&] { return (got = socket.tryReceive()).has_value(); }, wait);
    return got;
}

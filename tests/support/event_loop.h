#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "tests/support/loopback_socket.h"

// Waiting for what the code under test does in this process's Qt event loop. Each call
// runs the loop, so timers, socket notifications and queued calls are delivered meanwhile.

/// Runs the event loop until the condition holds or the wait is over; the condition's result.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds wait = std::chrono::seconds(10));
/// Runs the event loop for the given time.
void runLoopFor(std::chrono::milliseconds time);
/// Lets the events queued at the moment run, without waiting: a message posted now is handled
/// after them.
void drainEvents();
/// The next datagram at the socket while the event loop runs: for a peer in this process.
std::optional<Datagram> receiveWhileLooping(
    const LoopbackSocket& socket, std::chrono::milliseconds wait = std::chrono::seconds(10));

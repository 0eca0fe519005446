#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "link/chat_link.h"

// The game's outputs and inputs beyond its data, one small interface each, so that every
// rule runs in a unit test with fakes. The main window implements them from its widgets;
// the chat link, which the endpoint implements, comes from the link layer.

/// Indexes for drawing words; seeded from the clock at each game start.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seedFromClock() = 0;
    /// An index from 0 to count - 1; count is at least 1.
    virtual std::size_t index(std::size_t count) = 0;
};

/// The periodic word timer. It ticks while on and its period is not 0.
class WordTimer {
public:
    virtual ~WordTimer() = default;
    virtual bool isOn() const = 0;
    /// Turns the timer on; when it is on already, the current period runs on.
    virtual void switchOn() = 0;
    /// Off and on again: the next tick comes one full period from now.
    virtual void restart() = 0;
    virtual std::uint32_t period() const = 0;
    /// A different period re-arms the timer from now; the same one changes nothing.
    virtual void setPeriod(std::uint32_t milliseconds) = 0;
};

/// What the chat can make the operator's window do.
class GameWindow {
public:
    virtual ~GameWindow() = default;
    virtual void hideWindow() = 0;
    virtual void showWindow() = 0;
    /// The record of the latest channel message, kept in the window's hidden field.
    virtual void setLastMessage(const std::string& line) = 0;
};

/// Local time of day in the system's long format, "21:05:09".
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::string timeOfDay() const = 0;
};

/// A clock that only goes forward, for what is measured in elapsed time.
class SteadyClock {
public:
    virtual ~SteadyClock() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
};

/// Told of every datagram the sender check drops: a bot deaf to a host must be able to say why.
class IgnoredSenders {
public:
    virtual ~IgnoredSenders() = default;
    /// A datagram from fromIp:fromPort, while the bot answers only hostIp:hostPort.
    virtual void ignored(const std::string& fromIp, int fromPort, const std::string& hostIp,
                         int hostPort) = 0;
};

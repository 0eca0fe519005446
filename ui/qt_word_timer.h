#pragma once

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>

#include "game/seams.h"

/// The word timer on the Qt event loop. A QTimer takes at most an int of milliseconds and a
/// coarse one may fire early, so each tick has a deadline on the steady clock and is reached
/// by as many single-shot steps as it takes; a step that ends before the deadline only
/// arms the next step.
class QtWordTimer : public WordTimer {
public:
    using Clock = std::chrono::steady_clock;

    /// maxStep bounds a single step; only tests make it shorter.
    explicit QtWordTimer(std::function<void()> onTick,
                         std::chrono::milliseconds maxStep = std::chrono::milliseconds(INT32_MAX));

    bool isOn() const override { return m_on; }
    void switchOn() override;
    void restart() override;
    std::uint32_t period() const override { return m_period; }
    void setPeriod(std::uint32_t milliseconds) override;

    /// A tick is armed: on, with a period that is not 0.
    bool armed() const { return m_on && m_period != 0; }

    /// Where the timer reads the time, set before it is switched on; only tests drive it. After
    /// moving such a clock, call timeMoved(): a tick that is due then comes at the next turn
    /// of the event loop.
    using TimeSource = std::function<Clock::time_point()>;
    void setTimeSource(TimeSource now);
    void timeMoved();

private:
    void armFrom(Clock::time_point start);
    void step();
    void expired();

    std::function<void()> m_onTick;
    std::chrono::milliseconds m_maxStep;
    TimeSource m_now = Clock::now;
    QTimer m_timer;
    bool m_on = false;
    std::uint32_t m_period = 50000;
    Clock::time_point m_deadline{};
};

/*
 * Drives the word timer: switchOn or setPeriod sets a deadline one period after now, step runs the
 * single-shot QTimer toward it in pieces of at most maxStep, and expired either steps again or
 * moves the deadline on and ticks. A period of 0 leaves it on but unarmed.
 */
#include "ui/qt_word_timer.h"

#include <algorithm>

QtWordTimer::QtWordTimer(std::function<void()> onTick, std::chrono::milliseconds maxStep)
    : m_onTick(std::move(onTick)), m_maxStep(std::max(maxStep, std::chrono::milliseconds(1))) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { expired(); });
}

void QtWordTimer::switchOn() {
    if (m_on) {
        return;
    }
    m_on = true;
    armFrom(m_now());
}

void QtWordTimer::restart() {
    m_on = false;
    m_timer.stop();
    switchOn();
}

void QtWordTimer::setTimeSource(TimeSource now) {
    m_now = std::move(now);
}

void QtWordTimer::timeMoved() {
    if (armed()) {
        step();
    }
}

void QtWordTimer::setPeriod(std::uint32_t milliseconds) {
    if (milliseconds == m_period) {
        return;
    }
    m_period = milliseconds;
    if (m_on) {
        armFrom(m_now());
    }
}

void QtWordTimer::armFrom(Clock::time_point start) {
    m_timer.stop();
    if (!armed()) {
        return;
    }
    m_deadline = start + std::chrono::milliseconds(m_period);
    step();
}

void QtWordTimer::step() {
    using std::chrono::ceil;
    using std::chrono::milliseconds;
    // Rounded up, so a step never ends a fraction short of the deadline; a past deadline gives 0.
    const auto left = std::max(ceil<milliseconds>(m_deadline - m_now()), milliseconds(0));
    m_timer.start(static_cast<int>(std::min(left, m_maxStep).count()));
}

void QtWordTimer::expired() {
    const auto now = m_now();
    if (now < m_deadline) {
        step();
        return;
    }
    // The next tick is one period after this one; a loop that was held up does not get a
    // burst of late ticks.
    m_deadline += std::chrono::milliseconds(m_period);
    // Period 50000, deadline 100000, loop held until 260000: 150000 is still past, so the next
    // deadline is 310000 and one tick fires.
    if (m_deadline <= now) {
        m_deadline = now + std::chrono::milliseconds(m_period);
    }
    // Armed before the handler runs, so a handler calling restart or setPeriod replaces this step.
    step();
    if (m_onTick) {
        m_onTick();
    }
}

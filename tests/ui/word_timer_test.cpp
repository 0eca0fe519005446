/*
 * These tests check QtWordTimer by running the Qt event loop for real stretches of time and
 * recording when its callback fires. Ticks stores a timestamp for each call, then runs an optional
 * extra action so a tick can change the timer from inside its own callback. The cases cover the
 * initial state (off, with a 50000 ms period), a zero period that never ticks, periods beyond int
 * range that must not fire early, and long periods reached through short steps. They also check
 * which calls re-arm the countdown from now (restart, a different period) and which let it run on
 * (switchOn while already on, setting the same period).
 */
#include "ui/qt_word_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Ticks {
    std::vector<Clock::time_point> at;
    // also runs after the timestamp is pushed, so inside it at.size() already counts the current
    // tick.
    std::function<void()> also;
    void operator()() {
        at.push_back(Clock::now());
        if (also) {
            also();
        }
    }
};

class WordTimerTest : public ::testing::Test {
protected:
    Ticks ticks;
    // ticks is declared before timer, so it is built first and destroyed last, and the callback
    // never sees a dead Ticks.
    QtWordTimer timer{[this] { ticks(); }};

    bool waitForTicks(std::size_t n) {
        // When waitUntil gives up, this returns false and the caller's ASSERT fails.
        return waitUntil([&] { return ticks.at.size() >= n; });
    }
};

TEST_F(WordTimerTest, StartsOffWithFiftySecondsAndTicksOnlyOnceOn) {
    EXPECT_FALSE(timer.isOn());
    EXPECT_EQ(timer.period(), 50000u);
    timer.setPeriod(20);
    // While the timer is off, a 20 ms period over 100 ms would have given about five ticks, and
    // none may come.
    runLoopFor(100ms);
    EXPECT_TRUE(ticks.at.empty());

    timer.switchOn();
    EXPECT_TRUE(timer.isOn());
    ASSERT_TRUE(waitForTicks(3));
}

TEST_F(WordTimerTest, ZeroPeriodTicksNeverThoughTheTimerStaysOn) {
    timer.setPeriod(0);
    timer.switchOn();
    // restart does not arm a zero period either.
    timer.restart();
    runLoopFor(150ms);
    EXPECT_TRUE(timer.isOn());
    EXPECT_TRUE(ticks.at.empty());
}

// A tick that reads a period of 0 ends the ticking for the run.
TEST_F(WordTimerTest, ATickThatSetsZeroIsTheLastOne) {
    // The period is set to zero from inside the callback itself.
    ticks.also = [&] { timer.setPeriod(0); };
    timer.setPeriod(10);
    timer.switchOn();
    ASSERT_TRUE(waitForTicks(1));
    runLoopFor(150ms);
    EXPECT_EQ(ticks.at.size(), 1u);
    EXPECT_TRUE(timer.isOn());
}

// Periods beyond a QTimer's int range (a negative Interval gives weeks) must not wrap into
// an early or immediate tick.
TEST_F(WordTimerTest, PeriodsBeyondTheIntRangeDoNotTickEarly) {
    // Every value is 0x80000000 or more, so none fits in an int.
    for (std::uint32_t period : {0x80000000u, 0x80000010u, 0xFFFFFFFFu, 0xFFFFFC18u}) {
        SCOPED_TRACE(period);
        timer.setPeriod(period);
        timer.switchOn();
        runLoopFor(60ms);
        EXPECT_TRUE(ticks.at.empty());
        // armed() stays true, so the timer is still waiting and has not dropped the period.
        EXPECT_TRUE(timer.armed());
    }
}

// A long period is reached in steps; a step that ends before the deadline is no tick.
TEST(WordTimerSteps, ShortStepsAddUpToOneFullPeriod) {
    Ticks ticks;
    // The second argument sets the step length, here 7 ms, far shorter than the 200 ms period.
    QtWordTimer timer([&] { ticks(); }, 7ms);
    timer.setPeriod(200);
    const auto on = Clock::now();
    timer.switchOn();
    ASSERT_TRUE(waitUntil([&] { return !ticks.at.empty(); }));
    // A step ending mistaken for a tick would put the first tick well under 200 ms.
    EXPECT_GE(ticks.at.front() - on, 200ms);
}

TEST_F(WordTimerTest, SwitchOnWhileOnLetsTheCurrentPeriodRunOn) {
    timer.setPeriod(400);
    const auto on = Clock::now();
    timer.switchOn();
    runLoopFor(250ms);
    // The second switchOn comes at 250 ms, and setting the same 400 ms period again also must not
    // re-arm.
    timer.switchOn();
    timer.setPeriod(400);
    ASSERT_TRUE(waitForTicks(1));
    // Re-armed at 250 ms, the tick would come at 650 ms or later.
    EXPECT_LT(ticks.at.front() - on, 640ms);
}

TEST_F(WordTimerTest, RestartAndANewPeriodRearmFromNow) {
    struct Row {
        const char* name;
        std::function<void(QtWordTimer&)> change;
        std::chrono::milliseconds notBefore;
    };
    const Row rows[] = {
        {"restart", [](QtWordTimer& t) { t.restart(); }, 300ms},
        {"a different period", [](QtWordTimer& t) { t.setPeriod(301); }, 301ms},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh timer but shares the fixture's ticks, which is cleared first.
        QtWordTimer t([&] { ticks(); });
        ticks.at.clear();
        t.setPeriod(300);
        t.switchOn();
        runLoopFor(150ms);
        const auto changed = Clock::now();
        row.change(t);
        ASSERT_TRUE(waitForTicks(1));
        // Re-armed at 150 ms, the tick comes at about 450 ms, that is 300 ms after the change
        // instead of 150 ms.
        EXPECT_GE(ticks.at.front() - changed, row.notBefore);
    }
}

TEST_F(WordTimerTest, ANewPeriodFromATickTakesEffectFromThatTick) {
    ticks.also = [&] {
        if (ticks.at.size() == 1) {
            timer.setPeriod(120);
        }
    };
    timer.setPeriod(20);
    timer.switchOn();
    ASSERT_TRUE(waitForTicks(2));
    // With no change, the gap would be about 20 ms.
    EXPECT_GE(ticks.at[1] - ticks.at[0], 120ms);
}

}  // namespace

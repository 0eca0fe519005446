#pragma once

#include <chrono>
#include <random>

#include "game/seams.h"

/// The local time of day as hh:mm:ss. The time zone is read once, when the clock is made, so
/// that a datagram's last-message line costs no look at the zone file.
class LocalClock : public Clock {
public:
    LocalClock();
    std::string timeOfDay() const override;
};

/// The system's steady clock.
class MonotonicClock : public SteadyClock {
public:
    std::chrono::steady_clock::time_point now() const override {
        return std::chrono::steady_clock::now();
    }
};

/// Word indexes from a Mersenne twister that each game start seeds from the system clock.
class ClockSeededRandom : public RandomSource {
public:
    void seedFromClock() override;
    std::size_t index(std::size_t count) override;

private:
    std::mt19937 m_engine;
};

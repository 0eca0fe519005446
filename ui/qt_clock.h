#pragma once

#include <random>

#include "game/seams.h"

/// The local time of day as QTime writes it in the long format.
class QtClock : public Clock {
public:
    std::string timeOfDay() const override;
};

/// Word indexes from a Mersenne twister that each game start seeds from the system clock.
class ClockSeededRandom : public RandomSource {
public:
    void seedFromClock() override;
    std::size_t index(std::size_t count) override;

private:
    std::mt19937 m_engine;
};

/*
 * Supplies the game's time of day from QTime and random word indexes from a Mersenne twister
 * reseeded from the system clock.
 */
#include "ui/qt_clock.h"

#include <QTime>

#include <chrono>

std::string QtClock::timeOfDay() const {
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toStdString();
}

void ClockSeededRandom::seedFromClock() {
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    const auto wide = static_cast<std::uint64_t>(ticks);
    // Mixes the upper half of the tick count into the lower one before the seed takes it.
    m_engine.seed(static_cast<std::mt19937::result_type>(wide ^ (wide >> 32)));
}

std::size_t ClockSeededRandom::index(std::size_t count) {
    // No draw for zero or one word, so count 0 never builds a range up to a wrapped-around
    // maximum.
    if (count <= 1) {
        return 0;
    }
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_engine);
}

#include "ui/system_clock.h"

#include <chrono>
#include <ctime>

LocalClock::LocalClock() {
    ::tzset();
}

std::string LocalClock::timeOfDay() const {
    // localtime_r keeps the zone it has; localtime and Qt's clock check the zone file each time.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

void ClockSeededRandom::seedFromClock() {
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    const auto wide = static_cast<std::uint64_t>(ticks);
    m_engine.seed(static_cast<std::mt19937::result_type>(wide ^ (wide >> 32)));
}

std::size_t ClockSeededRandom::index(std::size_t count) {
    if (count <= 1) {
        return 0;
    }
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_engine);
}

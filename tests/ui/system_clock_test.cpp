#include "ui/system_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// The last-message line gives the local time, in the zone the clock found when it was made.
TEST(LocalClock, GivesTheTimeOfDayOfTheLocalZone) {
    const char* saved = std::getenv("TZ");
    const std::string savedZone = saved != nullptr ? saved : "";
    ::setenv("TZ", "XYZ-10", 1);  // ten hours east of UTC, no summer time
    const LocalClock clock;
    bool compared = false;
    for (int attempt = 0; attempt < 3 && !compared; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const std::string got = clock.timeOfDay();
        if (std::time(nullptr) != before) {
            continue;  // a second went by in between
        }
        const std::time_t east = before + 10 * 3600;
        std::tm utc{};
        ::gmtime_r(&east, &utc);
        char want[16] = {};
        std::strftime(want, sizeof want, "%H:%M:%S", &utc);
        EXPECT_EQ(got, want);
        compared = true;
    }
    if (saved != nullptr) {
        ::setenv("TZ", savedZone.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    EXPECT_TRUE(compared);
}

}  // namespace

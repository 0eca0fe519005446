/*
 * Writes one line to standard error with the local time and the program's name, and flushes it so
 * it appears at once.
 */
#include "tools/hostcore/stamped_log.h"

#include <cstdio>
#include <ctime>

namespace hostcore {

void writeStampedLog(const char* program, const std::string& line) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    // If localtime_r fails, the stamp stays empty and the line is still written.
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    }
    std::fprintf(stderr, "%s %s: %s\n", stamp, program, line.c_str());
    std::fflush(stderr);
}

}  // namespace hostcore

#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "tools/hostcore/pacing.h"

namespace hostcore {

/// Where the log lines go (standard error, with a time stamp, in the programs).
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void log(const std::string& line) = 0;
};

/// A log that outside traffic cannot flood: the first few lines of a kind of event go out at
/// once, the rest of that kind within the minute are counted, and the count goes out in one
/// line when the minute is over.
class RepeatLog {
public:
    explicit RepeatLog(LogSink& sink, std::size_t perMinute = 5, Millis window = Millis(60'000));

    /// kind names the event, from a fixed set of the caller's (a command, "kick", ...).
    void log(std::string_view kind, const std::string& line, Millis now);
    /// Writes the counts of the minutes that are over.
    void tick(Millis now);

private:
    struct Kind {
        Millis windowStart{0};
        std::size_t written = 0;
        std::size_t held = 0;
        std::string last;  // the latest line held back
    };

    void summarise(Kind& k, Millis now);

    LogSink& m_sink;
    std::size_t m_perMinute;
    Millis m_window;
    std::map<std::string, Kind, std::less<>> m_kinds;
};

}  // namespace hostcore

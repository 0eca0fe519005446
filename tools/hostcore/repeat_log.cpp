/*
 * Limits log lines per kind of event with a window for each kind, kept in a map. log writes the
 * first perMinute lines of a window and counts the rest. Once the window has passed, a single
 * summary line goes out and a new window starts at that time.
 */
#include "tools/hostcore/repeat_log.h"

namespace hostcore {

RepeatLog::RepeatLog(LogSink& sink, std::size_t perMinute, Millis window)
    : m_sink(sink), m_perMinute(perMinute), m_window(window) {}

void RepeatLog::summarise(Kind& k, Millis now) {
    if (k.held > 0) {
        m_sink.log(std::to_string(k.held) + " more like this in the last " +
                   formatSeconds(now - k.windowStart) + ", the latest: " + k.last);
    }
    k.windowStart = now;
    k.written = 0;
    k.held = 0;
    k.last.clear();
}

void RepeatLog::log(std::string_view kind, const std::string& line, Millis now) {
    auto it = m_kinds.find(kind);
    if (it == m_kinds.end()) {
        // A new kind's window starts at its first line.
        it = m_kinds.emplace(std::string(kind), Kind{now, 0, 0, {}}).first;
    }
    Kind& k = it->second;
    if (now - k.windowStart >= m_window) {
        summarise(k, now);
    }
    if (k.written < m_perMinute) {
        ++k.written;
        m_sink.log(line);
    } else {
        ++k.held;
        k.last = line;
    }
}

void RepeatLog::tick(Millis now) {
    for (auto& [name, k] : m_kinds) {
        // Only kinds with held lines are summarised here; the others start a new window at their
        // next log call.
        if (k.held > 0 && now - k.windowStart >= m_window) {
            summarise(k, now);
        }
    }
}

}  // namespace hostcore

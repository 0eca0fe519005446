#pragma once

#include <chrono>
#include <string>

// Time-driven rules with the clock passed in, so tests can drive them.
namespace hostcore {

using Millis = std::chrono::milliseconds;

/// "1 s", "0.2 s": a wait as the log states it.
std::string formatSeconds(Millis ms);

/// Flood control: up to `burst` messages at once, then one every `interval`.
class TokenBucket {
public:
    TokenBucket(int burst, Millis interval);
    /// Whether a token is there now, without taking it.
    bool ready(Millis now);
    /// Takes one token when there is one.
    bool take(Millis now);

private:
    void refill(Millis now);

    int m_burst;
    Millis m_interval;
    int m_tokens;
    Millis m_last{0};
    bool m_started = false;
};

/// Waits between reconnection attempts: the first, then doubled each time up to the cap.
class Backoff {
public:
    Backoff(Millis first, Millis cap) : m_first(first), m_cap(cap), m_next(first) {}
    Millis next();
    void reset() { m_next = m_first; }

private:
    Millis m_first;
    Millis m_cap;
    Millis m_next;
};

}  // namespace hostcore

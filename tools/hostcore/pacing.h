#pragma once

#include <chrono>
#include <optional>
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

/// Keep-alive: a server silent for `askAfter` is asked whether it is still there, once; no
/// word from it within `answerWithin` of asking means the connection is gone. The asking is
/// each network's own.
class KeepAlive {
public:
    enum class Step { Wait, Ask, GiveUp };

    KeepAlive(Millis askAfter, Millis answerWithin)
        : m_askAfter(askAfter), m_answerWithin(answerWithin) {}
    /// Anything from the server, or a new connection: it is there.
    void heard(Millis now) {
        m_lastHeard = now;
        m_askedAt.reset();
    }
    /// The connection is gone: nothing is asked any more.
    void stop() { m_askedAt.reset(); }
    /// What is due now. Ask is given once per silence; GiveUp once per question.
    Step step(Millis now);
    Millis lastHeard() const { return m_lastHeard; }
    /// Why a connection given up was dropped, as the log says it.
    std::string silence() const;

private:
    Millis m_askAfter;
    Millis m_answerWithin;
    Millis m_lastHeard{0};
    std::optional<Millis> m_askedAt;
};

}  // namespace hostcore

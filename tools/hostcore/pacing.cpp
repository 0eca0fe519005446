/*
 * Provides time rules driven by the caller's clock. TokenBucket refills lazily inside ready and
 * take. Backoff doubles each wait up to its cap. KeepAlive turns the time since the server was
 * last heard into Wait, Ask or GiveUp.
 */
#include "tools/hostcore/pacing.h"

#include <algorithm>

namespace hostcore {

TokenBucket::TokenBucket(int burst, Millis interval)
    : m_burst(std::max(burst, 1)), m_interval(std::max(interval, Millis(1))), m_tokens(m_burst) {}

void TokenBucket::refill(Millis now) {
    // The first call only starts the clock, since a full bucket has nothing to gain.
    if (!m_started) {
        m_started = true;
        m_last = now;
        return;
    }
    if (m_tokens >= m_burst) {
        m_last = now;  // a full bucket saves nothing up
        return;
    }
    const auto gained = (now - m_last) / m_interval;
    if (gained <= 0) {
        return;
    }
    const auto room = static_cast<long long>(m_burst - m_tokens);
    if (gained >= room) {
        m_tokens = m_burst;
        m_last = now;
    } else {
        m_tokens += static_cast<int>(gained);
        // Example: interval 1000, m_last 0, now 2500, 1 of 4 tokens: gained 2, tokens become 3,
        // and m_last 2000 keeps the spare 500 ms.
        m_last += gained * m_interval;
    }
}

bool TokenBucket::ready(Millis now) {
    refill(now);
    return m_tokens > 0;
}

bool TokenBucket::take(Millis now) {
    if (!ready(now)) {
        return false;
    }
    --m_tokens;
    return true;
}

std::string formatSeconds(Millis ms) {
    const auto whole = ms.count() / 1000;
    // Truncates to tenths: 1250 gives "1.2 s", 1000 gives "1 s" and 50 gives "0 s".
    const auto tenths = (ms.count() % 1000) / 100;
    return std::to_string(whole) + (tenths ? "." + std::to_string(tenths) : "") + " s";
}

Millis Backoff::next() {
    const Millis wait = m_next;
    m_next = std::min(m_next * 2, m_cap);
    return wait;
}

KeepAlive::Step KeepAlive::step(Millis now) {
    if (m_askedAt) {
        if (now - *m_askedAt < m_answerWithin) {
            return Step::Wait;
        }
        // Once the question has been given up, the next call checks m_lastHeard again, so a server
        // still silent is asked again.
        m_askedAt.reset();
        return Step::GiveUp;
    }
    if (now - m_lastHeard < m_askAfter) {
        return Step::Wait;
    }
    m_askedAt = now;
    return Step::Ask;
}

std::string KeepAlive::silence() const {
    return "the server has not answered for " + formatSeconds(m_askAfter + m_answerWithin);
}

}  // namespace hostcore

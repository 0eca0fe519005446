/*
 * Decodes the packets the fake link recorded, and moves the fake timer's virtual clock, delivering
 * each tick that falls due on the way.
 */
#include "tests/support/fakes.h"

#include <ostream>
#include <stdexcept>

std::ostream& operator<<(std::ostream& os, const Sent& s) {
    return os << "{" << s.type << " \"" << encoding::toUtf8(s.channel) << "\" \""
              << encoding::toUtf8(s.text) << "\"}";
}

Sent decodeSent(const std::string& p) {
    const auto packet = readTypedPacket(p);
    if (!packet) {
        // A malformed packet throws, so the test fails instead of comparing an empty decode.
        throw std::runtime_error("the game sent a malformed packet of " + std::to_string(p.size()) +
                                 " bytes");
    }
    return {packet->type, packet->channel, packet->text};
}

std::vector<Sent> FakeLink::take() {
    std::vector<Sent> out;
    // m_taken keeps its place between calls, so take returns each packet once.
    for (; m_taken < packets.size(); ++m_taken) {
        out.push_back(decodeSent(packets[m_taken]));
    }
    return out;
}

void FakeTimer::switchOn() {
    if (!m_on) {
        m_on = true;
        arm();
    }
}

void FakeTimer::restart() {
    m_on = true;
    arm();
}

void FakeTimer::setPeriod(std::uint32_t ms) {
    if (ms != m_period) {
        m_period = ms;
        arm();
    }
}

void FakeTimer::advance(std::uint64_t ms) {
    const std::uint64_t end = m_now + ms;
    // Each tick re-arms from its own due time: a 50000 ms period over 120000 ms ticks at 50000 and
    // 100000, then the clock stops at 120000.
    while (armed() && m_due <= end) {
        m_now = m_due;
        // Arming before onTick lets the handler restart the timer or change its period, replacing
        // this due time.
        arm();
        if (onTick) {
            onTick();
        }
    }
    m_now = end;
}

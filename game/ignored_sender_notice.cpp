/*
 * Decides for each dropped datagram whether a log line is due. Each of the first kNamedSenders
 * distinct endpoints gets one line the first time it is seen. Any later endpoint only adds to a
 * count, which is written and reset once kCountInterval has passed since the last count line.
 */
#include "game/ignored_sender_notice.h"

#include <algorithm>
#include <ostream>

namespace {

std::string endpointText(const std::string& ip, int port) {
    return ip + ":" + std::to_string(port);
}

}  // namespace

IgnoredSenderNotice::IgnoredSenderNotice(std::ostream& log, const SteadyClock& clock)
    : m_log(log), m_clock(clock) {}

void IgnoredSenderNotice::ignored(const std::string& fromIp, int fromPort,
                                  const std::string& hostIp, int hostPort) {
    const std::string from = endpointText(fromIp, fromPort);
    if (std::find(m_named.begin(), m_named.end(), from) != m_named.end()) {
        return;
    }
    const std::string why = ": this bot answers only the chat host it heard first, " +
                            endpointText(hostIp, hostPort) +
                            "; restart the bot to play from another";
    if (m_named.size() < kNamedSenders) {
        m_named.push_back(from);
        m_log << "Ignoring datagrams from " << from << why << std::endl;
        return;
    }
    // Every datagram from an endpoint past the named ones counts, repeats from the same endpoint
    // included, because m_named no longer grows.
    ++m_uncounted;
    const auto now = m_clock.now();
    // A count line is written only when a datagram arrives, never on a timer; e.g. the sixth
    // sender's first datagram writes "Ignored 1 more datagram" at once, since no count was written
    // before.
    if (m_lastCount && now - *m_lastCount < kCountInterval) {
        return;
    }
    m_log << "Ignored " << m_uncounted << (m_uncounted == 1 ? " more datagram" : " more datagrams")
          << " from other senders, the last from " << from << why << std::endl;
    m_uncounted = 0;
    m_lastCount = now;
}

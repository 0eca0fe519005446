/*
 * Sends protocol lines and the bot's messages through one TokenBucket. pump runs until the bucket
 * or the work runs out. It picks a protocol line first unless kMostAheadOfPosts of them have
 * already gone in a row while a post waited.
 */
#include "tools/hostcore/outbox.h"

#include <algorithm>
#include <utility>

namespace hostcore {

namespace {

constexpr int kMostAheadOfPosts = 2;

}  // namespace

Outbox::Outbox(PacingConfig config, Delivery& delivery, const MessageFormat& format,
               NetworkLink& link)
    : m_config(config),
      m_delivery(delivery),
      m_format(format),
      m_link(link),
      m_bucket(config.burst, config.interval) {}

bool Outbox::pushProtocol(std::string line, std::string_view key) {
    // A keyed line replaces the text of a waiting line in its place in the queue, so it never
    // counts against protocolLimit.
    if (!key.empty()) {
        const auto same = std::find_if(m_protocol.begin(), m_protocol.end(),
                                       [&](const Line& l) { return l.key == key; });
        if (same != m_protocol.end()) {
            same->text = std::move(line);
            return true;
        }
    }
    if (m_protocol.size() >= m_config.protocolLimit) {
        return false;
    }
    m_protocol.push_back({std::string(key), std::move(line)});
    return true;
}

void Outbox::pump(Millis now, bool postsGo) {
    for (;;) {
        const bool postWaits = postsGo && !m_delivery.empty() && m_link.ready();
        if (!postWaits) {
            // The run of protocol lines counts only while a post is actually waiting.
            m_aheadOfPosts = 0;
        }
        const bool protocolFirst =
            !m_protocol.empty() && (!postWaits || m_aheadOfPosts < kMostAheadOfPosts);
        if ((!protocolFirst && !postWaits) || !m_bucket.ready(now)) {
            return;
        }
        if (protocolFirst) {
            const std::string line = std::move(m_protocol.front().text);
            m_protocol.pop_front();
            m_bucket.take(now);
            if (postWaits) {
                ++m_aheadOfPosts;
            }
            m_link.writeProtocol(line);
            continue;
        }
        m_aheadOfPosts = 0;
        // take returns nullopt only once Delivery is empty. Then no token is spent, and the next
        // pass finds no post waiting.
        if (const auto message = m_delivery.take(m_format)) {
            m_bucket.take(now);
            m_link.writeMessage(*message);
        }
    }
}

}  // namespace hostcore

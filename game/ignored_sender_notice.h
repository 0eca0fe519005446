#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "game/seams.h"

/// Says on a log stream why datagrams from another host than the chat host get no answer,
/// bounded whatever comes: one line the first time each of the first few senders is seen,
/// then for all others a count at most once a minute. A flood from one sender costs one line.
class IgnoredSenderNotice : public IgnoredSenders {
public:
    static constexpr std::size_t kNamedSenders = 5;
    static constexpr std::chrono::minutes kCountInterval{1};

    IgnoredSenderNotice(std::ostream& log, const SteadyClock& clock);

    void ignored(const std::string& fromIp, int fromPort, const std::string& hostIp,
                 int hostPort) override;

private:
    std::ostream& m_log;
    const SteadyClock& m_clock;
    std::vector<std::string> m_named;
    /// Datagrams of the senders beyond the named ones since the last count line.
    std::uint64_t m_uncounted = 0;
    std::optional<std::chrono::steady_clock::time_point> m_lastCount;
};

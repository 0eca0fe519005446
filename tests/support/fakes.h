#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "data/encoding.h"
#include "game/seams.h"
#include "link/packet.h"
#include "tests/support/cp1251.h"

/// One packet the game sent, decoded for comparison.
struct Sent {
    std::int32_t type = 0;
    std::string channel;
    std::string text;
    bool operator==(const Sent&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Sent& s);
Sent decodeSent(const std::string& packet);
inline Sent say(const std::string& channel, const std::string& text) {
    return {kSayType, channel, text};
}
inline Sent topic(const std::string& channel, const std::string& text) {
    return {kTopicType, channel, text};
}

/// Records every datagram; the remote address is what the game set.
class FakeLink : public ChatLink {
public:
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    std::vector<std::string> packets;

    std::string RemoteHost() const override { return host; }
    std::uint16_t RemotePort() const override { return port; }
    void setRemote(const std::string& h, std::uint16_t p) override {
        host = h;
        port = p;
    }
    int SendText(std::string_view bytes) override {
        packets.emplace_back(bytes);
        return static_cast<int>(bytes.size());
    }
    /// The packets sent since the last call, decoded.
    std::vector<Sent> take();

private:
    std::size_t m_taken = 0;
};

/// Hands out the indexes queued in it, then 0; counts the seedings.
class FakeRandom : public RandomSource {
public:
    std::deque<std::size_t> next;
    int seeds = 0;
    std::vector<std::size_t> counts;  // the count of every draw

    void seedFromClock() override { ++seeds; }
    std::size_t index(std::size_t count) override {
        counts.push_back(count);
        if (next.empty()) {
            return 0;
        }
        const std::size_t i = next.front();
        next.pop_front();
        return i % count;
    }
};

/// A word timer on a virtual clock: advance() delivers the ticks that fall due.
class FakeTimer : public WordTimer {
public:
    std::function<void()> onTick;

    bool isOn() const override { return m_on; }
    void switchOn() override;
    void restart() override;
    std::uint32_t period() const override { return m_period; }
    void setPeriod(std::uint32_t ms) override;

    /// Moves the clock on by ms, ticking at every due time on the way.
    void advance(std::uint64_t ms);
    std::uint64_t now() const { return m_now; }
    /// When the next tick is due; nullopt when none is armed.
    bool armed() const { return m_on && m_period != 0; }
    std::uint64_t due() const { return m_due; }

private:
    void arm() { m_due = m_now + m_period; }

    bool m_on = false;
    std::uint32_t m_period = 50000;
    std::uint64_t m_now = 0;
    std::uint64_t m_due = 0;
};

class FakeWindow : public GameWindow {
public:
    bool visible = true;
    int hides = 0;
    int shows = 0;
    std::string lastMessage;

    void hideWindow() override {
        visible = false;
        ++hides;
    }
    void showWindow() override {
        visible = true;
        ++shows;
    }
    void setLastMessage(const std::string& line) override { lastMessage = line; }
};

class FakeClock : public Clock {
public:
    std::string time = "21:05:09";
    std::string timeOfDay() const override { return time; }
};

/// Records every datagram the sender check dropped, as "from -> host".
class FakeIgnoredSenders : public IgnoredSenders {
public:
    std::vector<std::string> ignoredFrom;

    void ignored(const std::string& fromIp, int fromPort, const std::string& hostIp,
                 int hostPort) override {
        ignoredFrom.push_back(fromIp + ":" + std::to_string(fromPort) + " -> " + hostIp + ":" +
                              std::to_string(hostPort));
    }
};

/// A steady clock that moves only when told to.
class FakeSteadyClock : public SteadyClock {
public:
    std::chrono::steady_clock::time_point time{};

    std::chrono::steady_clock::time_point now() const override { return time; }
};

#pragma once

namespace platform {

/// The socket library's start-up and release. POSIX sockets need neither, but the endpoint
/// keeps the pairing, and the counts let its owner see that every release was made.
class SocketLibrary {
public:
    /// Asks for a library version; versions older than 1.1 are not offered. The result is 0,
    /// or an error code that is also left as the thread's last socket error.
    int startup(int major, int minor);
    /// Ends one start-up; false when none was outstanding.
    bool release();

    int startups() const { return m_startups; }
    int releases() const { return m_releases; }
    /// Start-ups not yet released.
    int outstanding() const { return m_outstanding; }

private:
    int m_startups = 0;
    int m_releases = 0;
    int m_outstanding = 0;
};

}  // namespace platform

#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the hand-run benchmarks share: a working folder, the real bot as a child process and
// a chat host's socket on loopback.
namespace bench {

using Clock = std::chrono::steady_clock;

/// Windows-1251 bytes of a UTF-8 literal.
std::string win1251(std::string_view utf8);

/// A fresh folder under the system's temporary folder, removed with everything in it.
class Folder {
public:
    Folder();
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(std::string_view name) const { return m_path + "/" + std::string(name); }

private:
    std::string m_path;
};

void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path);

/// A file of defaults/, the shipped data.
std::string shippedFile(std::string_view name);

/// The six data files of defaults/ in the folder, listening on the port; a dictionary or a
/// word list given here replaces the shipped one. The result is the six files' total size.
std::uintmax_t prepareWorkFolder(const Folder& folder, std::uint16_t port,
                                 const std::string* dictionary = nullptr,
                                 const std::string* wordList = nullptr);

/// A program run in a folder on the offscreen platform, its output in a log file there.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& arguments,
          const std::string& folder, const std::string& logName = "run.log");
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    /// Ends it as Ctrl+C does (killed when it does not go); its peak resident size in KiB.
    long stop();
    /// For a child ended and reaped by other means.
    void forget() { m_pid = -1; }

private:
    pid_t m_pid = -1;
};

/// The chat host's side: a UDP socket on 127.0.0.1. Leaner than the tests' LoopbackSocket,
/// which takes and clears 64 KiB for every receive: in a round trip of some microseconds
/// that would weigh on both sides of the ratio.
class Peer {
public:
    Peer();
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    void send(std::uint16_t port, std::string_view bytes) const;
    /// The next datagram within the wait.
    std::optional<std::string> receive(std::chrono::microseconds wait) const;

private:
    int m_fd = -1;
    mutable std::string m_buffer;
};

/// A type-5 message in the game channel of the shipped settings.
std::string channelMessage(std::string_view nick, std::string_view text);

double median(std::vector<double> values);

}  // namespace bench

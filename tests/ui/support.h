#pragma once

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

/// A fresh temporary folder made the working folder for the test's life.
class WorkFolder {
public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    void write(const std::string& name, std::string_view bytes) const;
    /// nullopt when the file does not exist.
    std::optional<std::string> read(const std::string& name) const;
    /// The six data files, each with a little content, and the given settings.
    void writeAll(std::string_view settings) const;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

/// Lines joined by CR LF, each line followed by one.
std::string crlfLines(std::initializer_list<std::string_view> lines);

/// The fourteen settings lines with the given port; the rest as the defaults hold them.
std::string settingsWithPort(std::string_view port);

/// Runs the event loop until the condition holds or the wait is over; the condition's result.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds wait = std::chrono::seconds(10));
/// Runs the event loop for the given time.
void runLoopFor(std::chrono::milliseconds time);

/// Windows-1251 bytes of UTF-8 text written in a test.
std::string cp(std::string_view utf8);

/// A UDP socket on 127.0.0.1 that plays the chat host.
class LoopbackPeer {
public:
    LoopbackPeer();
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    void sendTo(std::uint16_t port, std::string_view datagram) const;
    /// A datagram that has arrived, without waiting; nullopt when none.
    std::optional<std::string> poll() const;
    std::uint16_t port() const;
    int handle() const { return m_fd; }

private:
    int m_fd = -1;
};

/// The local port a socket is bound to.
std::uint16_t boundPort(int socket);

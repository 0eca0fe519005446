#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "link/chat_link.h"
#include "platform/notification_window.h"

class QSocketNotifier;

namespace platform {
class ErrorReport;
class SocketLibrary;
}  // namespace platform

class TUDP;

/// Four options of the owner's socket. With no owner or no socket, reads give the values
/// below and writes do nothing; a read whose option call fails gives the same values.
class TSockOptions {
public:
    explicit TSockOptions(TUDP* Owner);

    /// 32-bit boolean: the option value, 0 with no socket.
    std::int32_t Broadcast() const;
    void SetBroadcast(std::int32_t value);
    /// The inverse of "do not route": -1 (true) when the option is 0 and with no socket.
    std::int32_t Route() const;
    void SetRoute(std::int32_t value);
    /// -1 with no socket.
    int SendBufSize() const;
    void SetSendBufSize(int value);
    int RecvBufSize() const;
    void SetRecvBufSize(int value);

private:
    int socket() const;
    bool read(int name, int& value) const;
    void write(int name, int value) const;

    TUDP* m_owner;
};

/// One IPv4 datagram socket bound to a local port; its readiness arrives as events on the
/// event loop's thread, and it sends to one remote address and port. A readable socket is
/// read where it is noticed: each waiting datagram, up to a bound per turn of the loop, is
/// raised as its own event.
class TUDP : public ChatLink {
public:
    using TNotifyEvent = std::function<void(TUDP& Sender)>;
    using TOnDataReceived = std::function<void(TUDP& Sender, const std::string& Data,
                                               const std::string& FromIP, int Port)>;
    using TOnError = std::function<void(TUDP& Sender, const int ErrCode)>;

    /// The library and the report belong to the owner and outlive the component.
    TUDP(platform::SocketLibrary& library, platform::ErrorReport& report);
    ~TUDP() override;
    TUDP(const TUDP&) = delete;
    TUDP& operator=(const TUDP&) = delete;

    void Open();
    void Close();
    /// Sends one datagram: the byte count sent, 0 when not connected, -1 on failure.
    int SendBuffer(const void* bytes, int length);
    int SendText(std::string_view s) override;

    bool Connected() const { return m_connected; }
    std::uint16_t LocalPort() const { return m_localPort; }
    void SetLocalPort(std::uint16_t port) { m_localPort = port; }
    std::uint16_t RemotePort() const override { return m_remotePort; }
    void SetRemotePort(std::uint16_t port) { m_remotePort = port; }
    std::string RemoteHost() const override { return m_remoteHost; }
    void SetRemoteHost(const std::string& host) { m_remoteHost = host; }
    void setRemote(const std::string& host, std::uint16_t port) override;

    /// The socket, -1 when there is none.
    int handle() const { return m_handle; }
    /// The error of the step that left the last Open without a socket; 0 when it has one.
    int openError() const { return m_openError; }
    TSockOptions& sockOptions() { return m_options; }
    /// Where the system's notifications and queries for this component arrive.
    platform::NotificationWindow& window() { return m_window; }

    TOnDataReceived OnDataReceived;
    TNotifyEvent OnReady;
    TNotifyEvent OnClose;
    TOnError OnError;

    /// Datagrams handled per readable notification; more wait for the next turn of the loop,
    /// so that timers, clicks and the window stay live under a flood.
    static constexpr int kReadsPerWake = 64;

private:
    long windowProc(const platform::WindowMessage& message);
    void HandleSocketNotification(const platform::WindowMessage& message);
    void receiveQueued();
    /// One datagram to OnDataReceived; false when there was none or the receive failed.
    bool receive(bool first);
    void ReportError();

    bool m_connected = false;
    std::uint16_t m_localPort = 0;
    std::uint16_t m_remotePort = 0;
    std::string m_remoteHost = "127.0.0.1";
    int m_handle = -1;
    int m_openError = 0;
    // Moves on at every Open and Close, so a receive loop sees its socket go.
    std::uint64_t m_generation = 0;
    int m_receiving = 0;  // 1 while a receive loop hands datagrams out
    platform::NotificationWindow m_window;
    std::unique_ptr<QSocketNotifier> m_reader;
    platform::SocketLibrary& m_library;
    platform::ErrorReport& m_report;
    std::unique_ptr<char[]> m_buffer;  // a datagram of any size fits
    // Sends made by a data handler take it again.
    std::recursive_mutex m_lock;
    TSockOptions m_options;
};

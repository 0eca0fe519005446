#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "link/chat_link.h"
#include "platform/notification_window.h"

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
/// event loop's thread, and it sends to one remote address and port.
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
    void SetRemote(const std::string& host, std::uint16_t port) override;

    /// The socket, -1 when there is none.
    int Handle() const { return m_handle; }
    /// The error of the step that left the last Open without a socket; 0 when it has one.
    int OpenError() const { return m_openError; }
    TSockOptions& SockOptions() { return m_options; }
    /// Where the system's notifications and queries for this component arrive.
    platform::NotificationWindow& Window() { return m_window; }

    TOnDataReceived OnDataReceived;
    TNotifyEvent OnReady;
    TNotifyEvent OnClose;
    TOnError OnError;

private:
    long WindowProc(const platform::WindowMessage& message);
    void HandleSocketNotification(const platform::WindowMessage& message);
    void Receive();
    void ReportError();

    bool m_connected = false;
    std::uint16_t m_localPort = 0;
    std::uint16_t m_remotePort = 0;
    std::string m_remoteHost = "127.0.0.1";
    int m_handle = -1;
    int m_openError = 0;
    platform::NotificationWindow m_window;
    platform::SocketLibrary& m_library;
    platform::ErrorReport& m_report;
    // Sends made by a data handler take it again.
    std::recursive_mutex m_lock;
    TSockOptions m_options;
};

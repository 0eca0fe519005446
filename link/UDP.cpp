/*
 * Wraps one IPv4 UDP socket whose events all reach windowProc through the notification window.
 * Write and close events come from the window's own selection, and a Qt read notifier forwards
 * readability as a read message. A write event marks the socket connected and raises OnReady; only
 * after that does SendBuffer send, to m_remoteHost:m_remotePort. Reads are taken in bounded
 * batches, and m_generation tells a batch that Open or Close ran from inside a handler.
 * TSockOptions reads and writes socket-level options of the owner's current handle.
 */
#include "link/UDP.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/error_report.h"
#include "platform/socket_library.h"

namespace {

// Larger than any IPv4 datagram, so none is ever cut.
constexpr std::size_t kBufferSize = 65536;

}  // namespace

TUDP::TUDP(platform::SocketLibrary& library, platform::ErrorReport& report)
    : m_window([this](const platform::WindowMessage& message) { return windowProc(message); }),
      m_library(library),
      m_report(report),
      m_buffer(std::make_unique<char[]>(kBufferSize)),
      m_options(this) {}

TUDP::~TUDP() {
    // Also a socket whose writable notification has not come yet, or it would leak.
    if (m_connected || m_handle != -1) {
        Close();
    }
}

void TUDP::Open() {
    if (m_connected) {
        Close();
    }
    m_openError = 0;
    // A receive loop still running from before stops at its next generation check.
    ++m_generation;
    // A failing startup is reported, but Open still tries to make the socket.
    if (m_library.startup(2, 2) != 0) {
        ReportError();
    }
    m_handle = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    bool failed = m_handle == -1;
    if (!failed) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(m_localPort);
        failed = ::bind(m_handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0;
    }
    if (!failed) {
        // Write and close arrive as window events; reads are watched separately below.
        failed =
            m_window.selectEvents(m_handle, platform::kWriteEvent | platform::kCloseEvent) != 0;
    }
    if (!failed) {
        // Read where it is noticed: no queued hop between the socket and its handler.
        m_reader = std::make_unique<QSocketNotifier>(m_handle, QSocketNotifier::Read);
        QObject::connect(m_reader.get(), &QSocketNotifier::activated, m_reader.get(), [this] {
            m_window.send({platform::kSocketMessage, m_handle, platform::kReadEvent, 0});
        });
    }
    if (failed) {
        // errno is taken before Close, whose own system calls may change it.
        m_openError = errno;
        Close();
        ReportError();
    }
}

void TUDP::Close() {
    // Before the socket goes, or the loop would watch a closed number.
    m_reader.reset();
    // A Close run from inside a data handler ends the running receive loop through this counter.
    ++m_generation;
    m_window.cancel(m_handle);
    ::close(m_handle);
    m_handle = -1;
    // Pairs with the startup call in Open.
    m_library.release();
    m_connected = false;
}

int TUDP::SendBuffer(const void* bytes, int length) {
    if (!m_connected) {
        return 0;
    }
    // The lock is recursive because a data handler that sends runs while receive holds it.
    std::lock_guard lock(m_lock);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(m_remotePort);
    ssize_t sent = -1;
    // The host must be dotted IPv4 text, since inet_pton resolves no names; anything else reports
    // EINVAL and returns -1. A negative length sends an empty datagram.
    if (::inet_pton(AF_INET, m_remoteHost.c_str(), &remote.sin_addr) == 1) {
        sent = ::sendto(m_handle, bytes, static_cast<std::size_t>(std::max(length, 0)), 0,
                        reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
    } else {
        errno = EINVAL;
    }
    if (sent == -1) {
        ReportError();
        return -1;
    }
    return static_cast<int>(sent);
}

int TUDP::SendText(std::string_view s) {
    return SendBuffer(s.data(), static_cast<int>(s.size()));
}

void TUDP::setRemote(const std::string& host, std::uint16_t port) {
    m_remoteHost = host;
    m_remotePort = port;
}

void TUDP::ReportError() {
    if (!OnError) {
        return;
    }
    // Reads errno as the failing call left it; a code of 0 raises nothing.
    const int code = errno;
    if (code != 0) {
        OnError(*this, code);
    }
}

long TUDP::windowProc(const platform::WindowMessage& message) {
    switch (message.id) {
        case platform::kQueryEndSession:
            Close();
            return 1;
        case platform::kSocketMessage:
            platform::guarded(m_report, [&] { HandleSocketNotification(message); });
            return 0;
        default:
            return 0;
    }
}

void TUDP::HandleSocketNotification(const platform::WindowMessage& message) {
    // An error in the notification is reported, and no event is raised.
    if (message.error != 0) {
        ReportError();
        return;
    }
    switch (message.event) {
        case platform::kReadEvent:
            receiveQueued();
            break;
        case platform::kWriteEvent:
            // SendBuffer returns 0 until this first writable event has arrived.
            m_connected = true;
            if (OnReady) {
                OnReady(*this);
            }
            break;
        case platform::kCloseEvent:
            m_connected = false;
            if (OnClose) {
                OnClose(*this);
            }
            break;
        default:
            break;
    }
}

void TUDP::receiveQueued() {
    if (m_receiving > 0) {
        // A handler is running a nested event loop: it must not be entered again. The loop
        // below takes up the rest once that handler has returned.
        if (m_reader) {
            m_reader->setEnabled(false);
        }
        return;
    }
    // If a handler closes or reopens the socket, the generation moves, and the loop stops before
    // it reads a handle that is gone or new.
    const std::uint64_t generation = m_generation;
    // Depth lowers m_receiving however the loop ends, exceptions included.
    struct Depth {
        int& depth;
        ~Depth() { --depth; }
    } depth{++m_receiving};
    // E.g. with 100 datagrams waiting, 64 are handled now and the other 36 on a later readable
    // notification.
    for (int i = 0; i < kReadsPerWake && m_generation == generation; ++i) {
        if (!receive(i == 0)) {
            break;
        }
    }
    // Turns the notifier back on if a nested call turned it off; a new generation has its own
    // notifier.
    if (m_generation == generation && m_reader && !m_reader->isEnabled()) {
        m_reader->setEnabled(true);
    }
}

bool TUDP::receive(bool first) {
    std::lock_guard lock(m_lock);
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // With MSG_DONTWAIT an empty queue returns at once instead of blocking the event loop.
    const ssize_t received = ::recvfrom(m_handle, m_buffer.get(), kBufferSize, MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received < 0) {
        // Once a datagram was taken, an empty queue is the end of the turn, not a failure.
        if (first || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            ReportError();
        }
        return false;
    }
    if (OnDataReceived) {
        // Data, address and port are copies, so the handler keeps them whatever later reads put in
        // the shared buffer.
        const std::string data(m_buffer.get(), static_cast<std::size_t>(received));
        char ip[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        const int port = ntohs(from.sin_port);
        // Each datagram is an event of its own: a failure ends its handling, not the turn's.
        platform::guarded(m_report, [&] { OnDataReceived(*this, data, ip, port); });
    }
    // Returns true also when no handler is set: the datagram is taken and dropped.
    return true;
}

// Options

TSockOptions::TSockOptions(TUDP* Owner) : m_owner(Owner) {}

int TSockOptions::socket() const {
    return m_owner == nullptr ? -1 : m_owner->handle();
}

bool TSockOptions::read(int name, int& value) const {
    const int handle = socket();
    if (handle == -1) {
        return false;
    }
    socklen_t length = sizeof value;
    return ::getsockopt(handle, SOL_SOCKET, name, &value, &length) == 0;
}

void TSockOptions::write(int name, int value) const {
    const int handle = socket();
    if (handle != -1) {
        ::setsockopt(handle, SOL_SOCKET, name, &value, sizeof value);
    }
}

std::int32_t TSockOptions::Broadcast() const {
    int value = 0;
    return read(SO_BROADCAST, value) ? value : 0;
}

void TSockOptions::SetBroadcast(std::int32_t value) {
    write(SO_BROADCAST, value);
}

std::int32_t TSockOptions::Route() const {
    int value = 0;
    if (!read(SO_DONTROUTE, value)) {
        return -1;
    }
    // The value is inverted: an option of 0 gives -1, any other value 0. E.g. SetRoute(0) writes
    // -1, after which Route() gives 0.
    return value == 0 ? -1 : 0;
}

void TSockOptions::SetRoute(std::int32_t value) {
    write(SO_DONTROUTE, value == 0 ? -1 : 0);
}

int TSockOptions::SendBufSize() const {
    int value = 0;
    // Also -1 when the option read fails.
    return read(SO_SNDBUF, value) ? value : -1;
}

void TSockOptions::SetSendBufSize(int value) {
    write(SO_SNDBUF, value);
}

int TSockOptions::RecvBufSize() const {
    int value = 0;
    return read(SO_RCVBUF, value) ? value : -1;
}

void TSockOptions::SetRecvBufSize(int value) {
    write(SO_RCVBUF, value);
}

#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <strophe.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tools/hostcore/pacing.h"
#include "tools/xmppbridge/stanza.h"

// libstrophe inside the Qt event loop: its socket watched by notifiers, its loop run once
// whenever the socket or a timer says so, never polled in a loop of its own.
namespace xmpp {

using hostcore::Millis;

struct ConnectionSettings {
    std::string jid;
    std::string password;
    bool directTls = false;
    std::string tlsCa;              // one more CA to trust, empty for the system's alone
    Millis handshakeLimit{60'000};  // a TLS handshake that takes longer is cut off
    bool verbose = false;           // every stanza to the log, the login's secrets masked
};

/// What the connection tells its owner; called on the event loop's thread.
class ConnectionEvents {
public:
    virtual ~ConnectionEvents() = default;
    /// Logged in (TLS, SASL, the resource bound).
    virtual void connected(const std::string& boundJid) = 0;
    /// The connection is over; wasLoggedIn tells whether it had got that far.
    virtual void disconnected(const std::string& why, bool wasLoggedIn) = 0;
    virtual void stanzaReceived(StanzaView stanza) = 0;
    /// libstrophe has written all it was given.
    virtual void drained() = 0;
    virtual void logLine(const std::string& line) = 0;
};

class StropheConnection : public QObject {
public:
    StropheConnection(ConnectionSettings settings, ConnectionEvents& events);
    ~StropheConnection() override;
    StropheConnection(const StropheConnection&) = delete;
    StropheConnection& operator=(const StropheConnection&) = delete;

    xmpp_ctx_t* context() const { return m_ctx; }
    /// Starts connecting to the address (a literal IPv4 or IPv6 address, so that nothing
    /// blocks on a resolver) and port; false with the reason when it cannot even start.
    bool open(const std::string& address, std::uint16_t port, std::string& error);
    void send(const Stanza& stanza);
    bool sendQueueEmpty() const;
    /// Ends the connection at once, without a goodbye (the server is gone or hangs).
    void abort();
    /// Says goodbye and gives the server up to `wait` to say it too.
    void close(Millis wait);
    /// Lets libstrophe's own timers and what TLS holds run; the owner calls it on its tick.
    void poll() { run(1); }

private:
    // Each wake of the socket runs libstrophe's loop this often: it reads at most 4 KB a run,
    // and a TLS record of 16 KB that it has taken off the socket leaves the rest where no
    // notifier sees it.
    static constexpr int kRunsPerWake = 4;

    static int onSocketMade(xmpp_conn_t* conn, void* socket);
    static int onCertificateRefused(const xmpp_tlscert_t* cert, const char* error);
    static void onConnectionEvent(xmpp_conn_t* conn, xmpp_conn_event_t event, int error,
                                  xmpp_stream_error_t* streamError, void* self);
    static int onStanza(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* self);
    static void onLibraryLog(void* self, xmpp_log_level_t level, const char* area,
                             const char* message);

    /// Runs libstrophe's loop without waiting, `times` over, then reports what ended.
    void run(int times = kRunsPerWake);
    void watchSocket(int fd);
    void unwatchSocket();
    void updateNotifiers();
    void finishDisconnect();
    std::string disconnectReason(int error, const xmpp_stream_error_t* streamError) const;
    template <typename F>
    void guarded(F&& work);
    void watchdog();

    /// For the length of each call into libstrophe: the hooks libstrophe calls without user
    /// data (the new socket, a refused certificate) find their connection here, and the
    /// watchdog sees how long the call takes.
    class Inside {
    public:
        explicit Inside(StropheConnection& c);
        ~Inside();

    private:
        StropheConnection* m_before;
        StropheConnection& m_connection;
    };
    static thread_local StropheConnection* t_inside;

    ConnectionSettings m_settings;
    ConnectionEvents& m_events;
    xmpp_log_t m_log{};
    xmpp_ctx_t* m_ctx = nullptr;
    xmpp_conn_t* m_conn = nullptr;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    QTimer m_flush;
    bool m_queueBusy = false;
    bool m_loggedIn = false;
    bool m_ended = false;  // libstrophe said the connection is over; reported after its loop
    std::string m_endReason;
    // What libstrophe's log and hooks told about this connection's end.
    std::string m_certificateProblem;
    std::string m_loginRefusal;
    std::string m_connectError;
    std::string m_lastLibraryError;
    // The watchdog: libstrophe does its TLS handshake in a blocking loop of its own, which a
    // server that stops answering would never leave; the socket is shut down under it.
    std::thread m_watchdog;
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_stopping = false;
    std::atomic<long long> m_insideSince{-1};  // steady milliseconds, -1 outside libstrophe
    std::atomic<int> m_watchedFd{-1};
    std::atomic<bool> m_stalled{false};
};

}  // namespace xmpp

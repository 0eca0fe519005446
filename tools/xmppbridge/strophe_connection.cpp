/*
 * Runs one libstrophe connection inside the Qt event loop. open creates the connection, installs
 * the hooks and starts connecting inside an Inside guard. The socket hook then sets up notifiers,
 * and those notifiers and the zero-interval flush timer call run, which pumps libstrophe a few
 * times and then reports an end or a drained send queue. The hooks and the log handler record why
 * a connection ended, and disconnectReason chooses among those records in a fixed order. A
 * watchdog thread shuts the socket down if a single call into libstrophe outlasts handshakeLimit.
 */
#include "tools/xmppbridge/strophe_connection.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tools/hostcore/guarded.h"
#include "tools/xmppbridge/jid.h"
#include "tools/xmppbridge/wire_log.h"

namespace xmpp {

namespace {

// Monotonic time, so close's deadline and the watchdog are unaffected when the wall clock is
// changed.
long long steadyMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string streamErrorName(xmpp_error_type_t type) {
    static constexpr std::array<const char*, 24> kNames = {"bad-format",
                                                           "bad-namespace-prefix",
                                                           "conflict",
                                                           "connection-timeout",
                                                           "host-gone",
                                                           "host-unknown",
                                                           "improper-addressing",
                                                           "internal-server-error",
                                                           "invalid-from",
                                                           "invalid-id",
                                                           "invalid-namespace",
                                                           "invalid-xml",
                                                           "not-authorized",
                                                           "policy-violation",
                                                           "remote-connection-failed",
                                                           "resource-constraint",
                                                           "restricted-xml",
                                                           "see-other-host",
                                                           "system-shutdown",
                                                           "undefined-condition",
                                                           "unsupported-encoding",
                                                           "unsupported-stanza-type",
                                                           "unsupported-version",
                                                           "not-well-formed"};
    // An index past the table gives the generic "a stream error" instead of reading out of range.
    const auto i = static_cast<std::size_t>(type);
    return i < kNames.size() ? kNames[i] : "a stream error";
}

}  // namespace

thread_local StropheConnection* StropheConnection::t_inside = nullptr;

// Inside guards can nest, and only the outermost one stamps the time, so the watchdog measures the
// whole outer call.
StropheConnection::Inside::Inside(StropheConnection& c) : m_before(t_inside), m_connection(c) {
    t_inside = &c;
    if (m_before == nullptr) {
        c.m_insideSince = steadyMillis();
    }
}

// Restores the enclosing connection for the hooks; leaving the outermost guard tells the watchdog
// we are outside libstrophe again.
StropheConnection::Inside::~Inside() {
    t_inside = m_before;
    if (m_before == nullptr) {
        m_connection.m_insideSince = -1;
    }
}

StropheConnection::StropheConnection(ConnectionSettings settings, ConnectionEvents& events)
    : m_settings(std::move(settings)), m_events(events) {
    // The log handler is set before the context is made, so the context's own messages already
    // reach onLibraryLog.
    m_log.handler = &StropheConnection::onLibraryLog;
    m_log.userdata = this;
    m_ctx = xmpp_ctx_new(nullptr, &m_log);
    // A single-shot timer with interval 0 fires on the next turn of the event loop, outside any
    // libstrophe call in progress.
    m_flush.setSingleShot(true);
    m_flush.setInterval(0);
    connect(&m_flush, &QTimer::timeout, this, [this] { guarded([this] { run(); }); });
    m_watchdog = std::thread([this] { watchdog(); });
}

StropheConnection::~StropheConnection() {
    {
        std::lock_guard lock(m_watchMutex);
        m_stopping = true;
    }
    m_watchWake.notify_all();
    m_watchdog.join();
    if (m_conn != nullptr) {
        // Releasing the connection can fire onConnectionEvent, which returns early once m_ended is
        // set.
        m_ended = true;  // what the release reports is for nobody now
        Inside in(*this);
        xmpp_conn_release(m_conn);
        m_conn = nullptr;
    }
    unwatchSocket();
    // The context is freed last because the connection was made from it.
    xmpp_ctx_free(m_ctx);
}

template <typename F>
void StropheConnection::guarded(F&& work) {
    // libstrophe is C: nothing may leave its callbacks by an exception.
    hostcore::guarded([this](const std::string& line) { m_events.logLine(line); },
                      std::forward<F>(work));
}

bool StropheConnection::open(const std::string& address, std::uint16_t port, std::string& error) {
    if (m_conn != nullptr) {
        error = "already connected";
        return false;
    }
    m_conn = xmpp_conn_new(m_ctx);
    // TLS is required and stream management is off; directTls adds TLS from the first byte instead
    // of STARTTLS.
    long flags = XMPP_CONN_FLAG_MANDATORY_TLS | XMPP_CONN_FLAG_DISABLE_SM;
    if (m_settings.directTls) {
        flags |= XMPP_CONN_FLAG_LEGACY_SSL;
    }
    xmpp_conn_set_flags(m_conn, flags);
    xmpp_conn_set_jid(m_conn, m_settings.jid.c_str());
    xmpp_conn_set_pass(m_conn, m_settings.password.c_str());
    if (!m_settings.tlsCa.empty()) {
        xmpp_conn_set_cafile(m_conn, m_settings.tlsCa.c_str());
    }
    xmpp_conn_set_sockopt_callback(m_conn, &StropheConnection::onSocketMade);
    xmpp_conn_set_certfail_handler(m_conn, &StropheConnection::onCertificateRefused);
    // With no name, namespace or type given, every incoming stanza reaches onStanza.
    xmpp_handler_add(m_conn, &StropheConnection::onStanza, nullptr, nullptr, nullptr, this);
    // One object can open again after finishDisconnect, so each per-connection record is cleared
    // here.
    m_loggedIn = false;
    m_ended = false;
    m_queueBusy = false;
    m_endReason.clear();
    m_certificateProblem.clear();
    m_loginRefusal.clear();
    m_connectError.clear();
    m_lastLibraryError.clear();
    m_stalled = false;
    int rc = 0;
    {
        Inside in(*this);
        rc = xmpp_connect_client(m_conn, address.c_str(), port,
                                 &StropheConnection::onConnectionEvent, this);
    }
    if (rc != XMPP_EOK) {
        // The most specific reason recorded during the attempt wins. Failing here reports no
        // disconnected event, only false and the error.
        error = !m_connectError.empty()       ? m_connectError
                : !m_lastLibraryError.empty() ? m_lastLibraryError
                                              : "libstrophe cannot start connecting";
        // m_ended is set before the release, so the events that the release fires are ignored.
        m_ended = true;
        unwatchSocket();
        xmpp_conn_release(m_conn);
        m_conn = nullptr;
        return false;
    }
    // Enables the write notifier while connecting, since a finished TCP connect shows up as
    // writable.
    updateNotifiers();
    return true;
}

void StropheConnection::send(const Stanza& stanza) {
    // A stanza sent with no live connection is dropped silently.
    if (m_conn == nullptr || m_ended) {
        return;
    }
    xmpp_send(m_conn, stanza.get());
    // Marks a send in flight, so run reports drained once libstrophe's queue is empty.
    m_queueBusy = true;
    m_flush.start();  // written at once, outside whatever libstrophe is doing now
}

bool StropheConnection::sendQueueEmpty() const {
    // No connection counts as an empty queue.
    return m_conn == nullptr || xmpp_conn_send_queue_len(m_conn) == 0;
}

void StropheConnection::abort() {
    // shutdown does not close the descriptor: libstrophe's next read fails and it reports the
    // disconnect itself, from the run that the flush timer triggers.
    if (m_fd >= 0) {
        ::shutdown(m_fd, SHUT_RDWR);
    }
    m_flush.start();
}

void StropheConnection::close(Millis wait) {
    if (m_conn == nullptr) {
        return;
    }
    // A goodbye is sent only after login; before that the loop below just lets any pending end
    // finish.
    if (m_loggedIn) {
        Inside in(*this);
        xmpp_disconnect(m_conn);
    }
    const long long deadline = steadyMillis() + wait.count();
    // Each round waits at most 50 ms for the socket, so the deadline is checked often.
    while (m_conn != nullptr && !m_ended && steadyMillis() < deadline) {
        Inside in(*this);
        xmpp_run_once(m_ctx, 50);
    }
    if (m_conn != nullptr && !m_ended) {
        // The server did not end the stream in time: the socket is cut and one more run lets
        // libstrophe notice.
        abort();
        Inside in(*this);
        xmpp_run_once(m_ctx, 0);
    }
    // Reached whether or not libstrophe reported the end, so the owner always receives
    // disconnected.
    if (m_conn != nullptr) {
        finishDisconnect();
    }
}

void StropheConnection::run(int times) {
    if (m_conn == nullptr) {
        return;
    }
    {
        Inside in(*this);
        // Stops early once libstrophe reports the end, so nothing runs on a finished connection.
        for (int i = 0; i < times && !m_ended; ++i) {
            xmpp_run_once(m_ctx, 0);
        }
    }
    // finishDisconnect runs after the guard is gone, so the owner's disconnected handler runs
    // outside libstrophe and may call open again.
    if (m_ended) {
        finishDisconnect();
        return;
    }
    updateNotifiers();
    // drained is reported once for each spell of sending, not on every run.
    if (m_queueBusy && sendQueueEmpty()) {
        m_queueBusy = false;
        m_events.drained();
    }
}

void StropheConnection::finishDisconnect() {
    // The reason and the login flag are read before the release so nothing can change them, and
    // m_ended makes the release's own events ignored.
    const std::string why = m_endReason.empty() ? "the connection ended" : m_endReason;
    const bool was = m_loggedIn;
    unwatchSocket();
    if (m_conn != nullptr) {
        m_ended = true;
        Inside in(*this);
        xmpp_conn_release(m_conn);
        m_conn = nullptr;
    }
    m_loggedIn = false;
    // Reported last, once every member is reset, so the owner may open a new connection from
    // inside the handler.
    m_events.disconnected(why, was);
}

void StropheConnection::watchSocket(int fd) {
    unwatchSocket();
    m_fd = fd;
    m_watchedFd = fd;
    // The write notifier starts disabled; updateNotifiers turns it on only when there is something
    // to wait for.
    m_readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    m_writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    m_writable->setEnabled(false);
    for (QSocketNotifier* n : {m_readable.get(), m_writable.get()}) {
        connect(n, &QSocketNotifier::activated, this, [this] { guarded([this] { run(); }); });
    }
}

void StropheConnection::unwatchSocket() {
    // The notifier may be the one whose signal runs us now: it goes once that is over.
    for (auto* n : {&m_readable, &m_writable}) {
        if (*n) {
            (*n)->setEnabled(false);
            n->release()->deleteLater();
        }
    }
    // Clearing the descriptors stops abort and the watchdog from touching a socket that is no
    // longer ours.
    m_fd = -1;
    m_watchedFd = -1;
}

void StropheConnection::updateNotifiers() {
    if (m_conn == nullptr || !m_writable) {
        return;
    }
    // Enabled only while connecting or while data is queued; otherwise an idle, always-writable
    // socket would wake run on every loop turn.
    m_writable->setEnabled(xmpp_conn_is_connecting(m_conn) || xmpp_conn_send_queue_len(m_conn) > 0);
}

std::string StropheConnection::disconnectReason(int error,
                                                const xmpp_stream_error_t* streamError) const {
    // The most specific cause comes first: a stall, then the certificate, then the login, then the
    // stream error, then the connect error, then libstrophe's last error. A stream error with text
    // reads "the server ended the stream (name: text)".
    if (m_stalled) {
        return "no answer to the TLS handshake in " +
               hostcore::formatSeconds(m_settings.handshakeLimit);
    }
    if (!m_certificateProblem.empty()) {
        return "the TLS certificate of " + std::string(domainOf(m_settings.jid)) +
               " is not accepted: " + m_certificateProblem;
    }
    if (!m_loginRefusal.empty()) {
        return "the server refused the login as " + m_settings.jid + " (" + m_loginRefusal + ")";
    }
    if (streamError != nullptr) {
        std::string why = "the server ended the stream (" + streamErrorName(streamError->type);
        if (streamError->text != nullptr && *streamError->text != '\0') {
            why += ": " + std::string(streamError->text);
        }
        return why + ")";
    }
    if (!m_connectError.empty()) {
        return m_connectError;
    }
    if (!m_lastLibraryError.empty()) {
        return m_lastLibraryError;
    }
    (void)error;  // libstrophe mixes socket and TLS codes here: no text tells which
    return m_loggedIn ? "the server closed the connection" : "the connection ended";
}

int StropheConnection::onSocketMade(xmpp_conn_t* conn, void* socket) {
    // Called during xmpp_connect_client, which runs inside an Inside guard, so t_inside names the
    // connection that owns the new socket.
    if (t_inside != nullptr) {
        t_inside->watchSocket(*static_cast<int*>(socket));
    }
    // TCP keepalive as well, for a path that dies without a word.
    return xmpp_sockopt_cb_keepalive(conn, socket);
}

int StropheConnection::onCertificateRefused(const xmpp_tlscert_t*, const char* error) {
    if (t_inside != nullptr) {
        // Recorded so disconnectReason can say why TLS failed.
        t_inside->m_certificateProblem = error != nullptr ? error : "no reason given";
    }
    return 0;  // never connect to a server we cannot trust
}

void StropheConnection::onConnectionEvent(xmpp_conn_t* conn, xmpp_conn_event_t event, int error,
                                          xmpp_stream_error_t* streamError, void* self) {
    auto& c = *static_cast<StropheConnection*>(self);
    c.guarded([&] {
        // Events fired while releasing an already ended connection are ignored, so a reason
        // already recorded is never overwritten.
        if (c.m_ended) {
            return;
        }
        if (event == XMPP_CONN_CONNECT) {
            c.m_loggedIn = true;
            const char* bound = xmpp_conn_get_bound_jid(conn);
            // If libstrophe has no bound JID, the configured JID is reported instead.
            c.m_events.connected(bound != nullptr ? bound : c.m_settings.jid);
            return;
        }
        if (event == XMPP_CONN_DISCONNECT || event == XMPP_CONN_FAIL) {
            // The reason is worked out now, while the hooks' records belong to this connection;
            // the report itself waits until run has left libstrophe.
            c.m_endReason = c.disconnectReason(error, streamError);
            c.m_ended = true;
            // Only disabled, not deleted: a notifier's signal may be the caller; unwatchSocket
            // deletes them later in finishDisconnect.
            for (auto* n : {c.m_readable.get(), c.m_writable.get()}) {
                if (n != nullptr) {
                    n->setEnabled(false);  // libstrophe has closed the socket
                }
            }
            c.m_fd = -1;
            c.m_watchedFd = -1;
        }
    });
}

int StropheConnection::onStanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    auto& c = *static_cast<StropheConnection*>(self);
    c.guarded([&] { c.m_events.stanzaReceived(StanzaView(stanza)); });
    // Returning 1 keeps the handler installed for the stanzas that follow.
    return 1;
}

void StropheConnection::onLibraryLog(void* self, xmpp_log_level_t level, const char* area,
                                     const char* message) {
    auto& c = *static_cast<StropheConnection*>(self);
    c.guarded([&] {
        const std::string_view m = message != nullptr ? message : "";
        // libstrophe tells why a login ended only in its log: the server's answer to the
        // login, the socket's error, its own refusals.
        if (m.substr(0, 6) == "SENT: ") {
            if (c.m_settings.verbose) {
                c.m_events.logLine(">> " + redactLogin(m.substr(6)));
            }
            return;
        }
        if (m.substr(0, 6) == "RECV: ") {
            const std::string_view xml = m.substr(6);
            // A SASL <failure> is parsed for its condition and text. The condition always goes
            // first and the text is appended after it, so <not-authorized/><text>Bad</text> gives
            // "not-authorized: Bad" in either order.
            if (xml.substr(0, 8) == "<failure" && xml.find(kSaslNs) != std::string_view::npos) {
                const Stanza failure = Stanza::parse(c.m_ctx, std::string(xml));
                for (xmpp_stanza_t* e = failure ? xmpp_stanza_get_children(failure.get()) : nullptr;
                     e != nullptr; e = xmpp_stanza_get_next(e)) {
                    const StanzaView v(e);
                    if (!xmpp_stanza_is_tag(e)) {
                        continue;
                    }
                    if (v.name() == "text") {
                        c.m_loginRefusal += (c.m_loginRefusal.empty() ? "" : ": ") + v.text();
                    } else {
                        c.m_loginRefusal =
                            std::string(v.name()) +
                            (c.m_loginRefusal.empty() ? "" : ": " + c.m_loginRefusal);
                    }
                }
            }
            if (c.m_settings.verbose) {
                c.m_events.logLine("<< " + redactLogin(xml));
            }
            return;
        }
        constexpr std::string_view kConnectFailed = "connection failed, error ";
        if (m.substr(0, kConnectFailed.size()) == kConnectFailed) {
            // The number after the prefix is an errno value, turned into its system message.
            c.m_connectError =
                std::strerror(std::atoi(std::string(m.substr(kConnectFailed.size())).c_str()));
        } else if (m == "Connection attempt timed out.") {
            c.m_connectError = "the connection attempt timed out";
        }
        // Kept as the fallback reason for when nothing more specific was recorded.
        if (level >= XMPP_LEVEL_ERROR) {
            c.m_lastLibraryError = std::string(m);
        }
        if (level >= XMPP_LEVEL_WARN && c.m_settings.verbose) {
            c.m_events.logLine("libstrophe " + std::string(area != nullptr ? area : "") + ": " +
                               std::string(m));
        }
    });
}

void StropheConnection::watchdog() {
    std::unique_lock lock(m_watchMutex);
    // The check runs at half the limit but at least every 100 ms. With a limit of 60000 it wakes
    // every 30000 ms, so a stuck call is cut between 60 and 90 seconds after it began.
    const Millis period = std::max(m_settings.handshakeLimit / 2, Millis(100));
    while (!m_stopping) {
        m_watchWake.wait_for(lock, period);
        const long long since = m_insideSince.load();
        // m_stalled makes the cut happen only once per connection, and it lets disconnectReason
        // name the stall.
        if (m_stopping || since < 0 || m_stalled ||
            steadyMillis() - since < m_settings.handshakeLimit.count()) {
            continue;
        }
        // Only the atomics are read here, so the event loop's thread never takes this lock while
        // it is inside libstrophe.
        const int fd = m_watchedFd.load();
        if (fd >= 0) {
            // select() then sees the socket readable, the handshake fails and the loop ends.
            m_stalled = true;
            ::shutdown(fd, SHUT_RDWR);
        }
    }
}

}  // namespace xmpp

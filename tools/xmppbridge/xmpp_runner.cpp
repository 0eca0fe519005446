/*
 * Runs the bridge on the Qt event loop. It owns the XMPP connection, the bridge core and the bot's
 * UDP socket, and turns timers, socket readiness and connection callbacks into bridge calls
 * stamped with now(). A connection attempt goes connectToServer, then lookUpService when an SRV
 * query is needed, then resolveTarget and openTo. Every failure goes through retry, which
 * schedules connectToServer again after a growing wait. A login timer, a self-restarting tick and
 * the m_stopping flag bound each attempt and the shutdown.
 */
#include "tools/xmppbridge/xmpp_runner.h"

#include <QHostAddress>
#include <QHostInfo>

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>

#include "data/encoding.h"
#include "tools/hostcore/stamped_log.h"
#include "tools/xmppbridge/jid.h"

namespace xmpp {

namespace {

std::string text(const QString& s) {
    return s.toStdString();
}

// Servers fold a room's name to lower case, and write it so in every stanza they send.
std::string foldedRoom(const std::string& room) {
    return QString::fromUtf8(room.data(), static_cast<qsizetype>(room.size()))
        .toLower()
        .toStdString();
}

std::string runPrefix() {
    std::random_device random;
    char buffer[16];
    // Keeps 24 random bits as six hex digits: a draw of 0x12ABCDEF keeps 0xABCDEF and gives
    // bkvabcdef-. The 11 bytes, terminator included, fit the buffer.
    std::snprintf(buffer, sizeof buffer, "bkv%06x-", random() & 0xFFFFFFu);
    return buffer;
}

SessionConfig sessionConfig(const Options& o) {
    SessionConfig c;
    // The session gets the folded room; the bot channel was taken from the room as typed.
    c.room = foldedRoom(o.room);
    c.nick = o.nick;
    c.idPrefix = runPrefix();
    c.pingAfter = o.common.pingAfter;
    c.pingTimeout = o.common.pingTimeout;
    c.rejoinDelay = o.common.rejoinDelay;
    return c;
}

BridgeConfig bridgeConfig(const Options& o) {
    // waitFirst and waitMax are left alone, so the backoff for refused messages keeps
    // BridgeConfig's defaults.
    BridgeConfig c;
    c.botChannel = o.common.botChannel;
    c.botAddress = o.common.botAddress;
    c.folding = o.common.exactText ? hostcore::Folding::Exact : hostcore::Folding::Words;
    c.floodInterval = o.common.floodInterval;
    c.queueLimit = o.common.queueLimit;
    return c;
}

ConnectionSettings connectionSettings(const Options& o, std::string password) {
    ConnectionSettings c;
    c.jid = o.jid;
    c.password = std::move(password);
    c.directTls = o.directTls;
    c.tlsCa = o.tlsCa;
    // The login handshake is bounded by --ping-timeout, the same limit as a ping answer.
    c.handshakeLimit = o.common.pingTimeout;
    c.verbose = o.common.verbose;
    return c;
}

}  // namespace

void XmppRunner::writeLog(const std::string& line) {
    hostcore::writeStampedLog("xmppbridge", line);
}

// m_bridge takes m_xmpp's context, so m_xmpp must be built before it. Both also take *this for
// their callbacks.
XmppRunner::XmppRunner(const Options& options, std::string password)
    : m_options(options),
      m_xmpp(connectionSettings(options, std::move(password)), *this),
      m_bridge(m_xmpp.context(), bridgeConfig(options), sessionConfig(options), *this),
      m_bot(options.common.botHost, options.common.botPort, options.common.localPort,
            &XmppRunner::writeLog),
      m_backoff(options.common.reconnectFirst, options.common.reconnectMax) {
    // With the defaults (rejoin 5 s, ping after 90 s, timeout 60 s), the idle tick is 5000 / 2 =
    // 2500 ms, clamped to 1000. A 150 ms rejoin delay gives 75, raised to 100.
    m_clock.start();
    // Idle, the bridge wakes once a second at most, or as often as its shortest wait needs.
    m_idleTick = std::clamp(std::min({options.common.rejoinDelay, options.common.pingAfter,
                                      options.common.pingTimeout}) /
                                2,
                            Millis(100), Millis(1000));
    // All three timers are single-shot. onTick restarts m_tick itself, so the period can follow
    // the load.
    m_tick.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, [this] { guarded([this] { onTick(); }); });
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this,
            [this] { guarded([this] { connectToServer(); }); });
    m_loginTimeout.setSingleShot(true);
    // Fires when connected() has not stopped it within --ping-timeout of a successful open.
    connect(&m_loginTimeout, &QTimer::timeout, this, [this] {
        guarded([this] {
            dropConnection("no login within " +
                           hostcore::formatSeconds(m_options.common.pingTimeout) +
                           " of connecting");
        });
    });
}

XmppRunner::~XmppRunner() = default;

std::string XmppRunner::targetName() const {
    return m_target.host + ":" + std::to_string(m_target.port);
}

bool XmppRunner::start() {
    // Without the bot's socket, no timer or connection is begun.
    if (!m_bot.open()) {
        return false;
    }
    m_botReadable = std::make_unique<QSocketNotifier>(m_bot.handle(), QSocketNotifier::Read);
    connect(m_botReadable.get(), &QSocketNotifier::activated, this, [this] {
        guarded([this] {
            // Each readiness signal hands every waiting datagram to the bridge, each with the time
            // of its own delivery.
            m_bot.receiveWaiting(
                [this](const std::string& datagram) { m_bridge.botDatagram(datagram, now()); });
        });
    });
    writeLog("talking to the bot at " + m_bot.peer() + " from UDP port " +
             std::to_string(m_options.common.localPort) + " for its channel \"" +
             encoding::toUtf8(m_options.common.botChannel) + "\"");
    // The tick starts before the first connection, so the session's timers also run while offline.
    m_tick.start(static_cast<int>(m_idleTick.count()));
    connectToServer();
    return true;
}

void XmppRunner::connectToServer() {
    // A reason left from an earlier drop must not label this attempt's failure.
    m_dropReason.clear();
    // --server always wins. Otherwise the next SRV target is tried, and once the targets are used
    // up a fresh lookup runs.
    if (!m_options.serverHost.empty()) {
        m_target = {m_options.serverHost, m_options.serverPort};
        resolveTarget();
    } else if (m_nextTarget < m_targets.size()) {
        m_target = m_targets[m_nextTarget++];
        resolveTarget();
    } else {
        lookUpService();
    }
}

void XmppRunner::lookUpService() {
    // Where the domain's server is, as its DNS says (RFC 6120, XEP-0368), else the domain.
    const std::string domain(domainOf(m_options.jid));
    const QString name = QString::fromStdString(
        (m_options.directTls ? "_xmpps-client._tcp." : "_xmpp-client._tcp.") + domain);
    m_service = std::make_unique<QDnsLookup>(QDnsLookup::SRV, name);
    connect(m_service.get(), &QDnsLookup::finished, this, [this, domain] {
        guarded([this, domain] {
            m_targets.clear();
            m_nextTarget = 0;
            if (m_service->error() == QDnsLookup::NoError) {
                for (const QDnsServiceRecord& r : m_service->serviceRecords()) {
                    const std::string host = text(r.target());
                    // A target of "." means the domain offers no service, and port 0 cannot be
                    // dialled, so such records are skipped.
                    if (!host.empty() && host != "." && r.port() != 0) {
                        m_targets.push_back({host, r.port()});
                    }
                }
            }
            if (m_targets.empty()) {
                // With no usable record, the domain itself is tried on 5222, or on 5223 for direct
                // TLS.
                m_targets.push_back(
                    {domain, static_cast<std::uint16_t>(m_options.directTls ? 5223 : 5222)});
            }
            // Deleted later, not now, because this code runs inside the lookup's own finished
            // signal.
            m_service.release()->deleteLater();
            m_target = m_targets[m_nextTarget++];
            resolveTarget();
        });
    });
    m_service->lookup();
}

void XmppRunner::resolveTarget() {
    // libstrophe would resolve the name itself, and block the loop while it does.
    QHostInfo::lookupHost(
        QString::fromStdString(m_target.host), this, [this](const QHostInfo& info) {
            guarded([this, info] {
                // A name lookup that finishes after stop() must not open a connection.
                if (m_stopping) {
                    return;
                }
                const auto addresses = info.addresses();
                if (info.error() != QHostInfo::NoError || addresses.isEmpty()) {
                    retry("cannot find the server " + m_target.host + ": " +
                          text(info.errorString()));
                    return;
                }
                auto v4 =
                    std::find_if(addresses.begin(), addresses.end(), [](const QHostAddress& a) {
                        return a.protocol() == QAbstractSocket::IPv4Protocol;
                    });
                openTo(text((v4 != addresses.end() ? *v4 : addresses.front()).toString()));
            });
        });
}

void XmppRunner::openTo(const std::string& address) {
    writeLog("connecting to " + targetName() + (m_options.directTls ? " with TLS" : ""));
    std::string error;
    if (!m_xmpp.open(address, m_target.port, error)) {
        retry("cannot connect to " + targetName() + ": " + error);
        return;
    }
    // The login timer starts only after a successful open; connected() and disconnected() stop it.
    m_loginTimeout.start(static_cast<int>(m_options.common.pingTimeout.count()));
}

void XmppRunner::retry(const std::string& why) {
    // At most one reconnect is pending: a failure reported while one is scheduled adds no wait and
    // no log line.
    if (m_stopping || m_reconnect.isActive()) {
        return;
    }
    // Each call takes the next, longer wait. connected() resets the backoff, so it grows only
    // across failed attempts.
    const Millis wait = m_backoff.next();
    writeLog(why + "; reconnecting in " + hostcore::formatSeconds(wait));
    m_reconnect.start(static_cast<int>(wait.count()));
}

void XmppRunner::connected(const std::string& boundJid) {
    m_loginTimeout.stop();
    m_online = true;
    m_backoff.reset();
    // The next reconnect starts again from the first SRV record.
    m_nextTarget = 0;
    writeLog("logged in to " + targetName() + " as " + boundJid);
    m_bridge.xmppOnline(boundJid, now());
}

void XmppRunner::disconnected(const std::string& why, bool wasLoggedIn) {
    m_loginTimeout.stop();
    m_online = false;
    m_bridge.xmppOffline(now());
    // A reason given to dropConnection outranks the library's own, since it says why the bridge
    // aborted the connection.
    const std::string reason = m_dropReason.empty() ? why : m_dropReason;
    m_dropReason.clear();
    retry((wasLoggedIn ? "lost the connection to " : "cannot connect to ") + targetName() + ": " +
          reason);
}

void XmppRunner::stanzaReceived(StanzaView stanza) {
    m_bridge.xmppStanza(stanza, now());
}

void XmppRunner::drained() {
    m_bridge.pump(now());
}

void XmppRunner::sendStanza(const Stanza& stanza) {
    m_xmpp.send(stanza);
}

void XmppRunner::dropConnection(const std::string& why) {
    // When several drops come before the disconnect, the first reason is kept.
    if (m_dropReason.empty()) {
        m_dropReason = why;
    }
    m_xmpp.abort();
}

void XmppRunner::onTick() {
    // The connection is polled before the bridge's timers run.
    m_xmpp.poll();
    m_bridge.tick(now());
    // While the bot's posts wait, often enough for the pacing; idle, seldom.
    const bool busy = m_bridge.waiting() > 0 || !m_xmpp.sendQueueEmpty();
    m_tick.start(
        static_cast<int>(busy ? std::min(m_idleTick, Millis(100)).count() : m_idleTick.count()));
}

void XmppRunner::sendToBot(const std::string& datagram) {
    m_bot.send(datagram);
}

void XmppRunner::stop() {
    // m_stopping turns later retries and name lookups into no-ops; close is given 1000 ms.
    m_stopping = true;
    m_reconnect.stop();
    m_xmpp.close(Millis(1000));
}

}  // namespace xmpp

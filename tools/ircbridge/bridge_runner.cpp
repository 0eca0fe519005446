/*
 * Runs the socket-free Bridge on Qt's event loop. It uses a QSslSocket for IRC and the bot's UDP
 * port watched by a QSocketNotifier. A 100 ms timer and an elapsed-time clock supply every now the
 * bridge sees. Each signal handler runs its work through guarded, with logLine as its log. Every
 * kind of lost connection goes through lost, which tells the bridge, aborts the socket and
 * schedules connectToServer after a backoff wait. m_dropping and the active reconnect timer keep
 * one loss from being handled twice.
 */
#include "bridge_runner.h"

#include <QSslCipher>
#include <QSslConfiguration>

#include <utility>

#include "tools/hostcore/stamped_log.h"

namespace bridge {

namespace {

// The passwords arrive already read and are moved into the session config. The timing values come
// from the shared options.
SessionConfig sessionConfig(const Options& o, std::string serverPassword,
                            std::string accountPassword) {
    SessionConfig c;
    c.nick = o.nick;
    c.user = o.user;
    c.realname = o.realname;
    c.channel = o.channel;
    c.channelKey = o.channelKey;
    c.serverPassword = std::move(serverPassword);
    c.account = o.account;
    c.accountPassword = std::move(accountPassword);
    c.pingAfter = o.common.pingAfter;
    c.pingTimeout = o.common.pingTimeout;
    c.rejoinDelay = o.common.rejoinDelay;
    return c;
}

// exactText selects Folding::Exact; otherwise players' text is folded with Folding::Words.
BridgeConfig bridgeConfig(const Options& o) {
    BridgeConfig c;
    c.botChannel = o.common.botChannel;
    c.botAddress = o.common.botAddress;
    c.folding = o.common.exactText ? hostcore::Folding::Exact : hostcore::Folding::Words;
    c.floodBurst = o.floodBurst;
    c.floodInterval = o.common.floodInterval;
    c.queueLimit = o.common.queueLimit;
    return c;
}

// QString::toStdString yields UTF-8.
std::string text(const QString& s) {
    return s.toStdString();
}

}  // namespace

void BridgeRunner::logLine(const std::string& line) {
    hostcore::writeStampedLog("ircbridge", line);
}

// m_bridge is declared after the members it is built beside and gets *this as its BridgeIo. The
// bridge's writes, drops and bot datagrams therefore go through this runner's overrides.
BridgeRunner::BridgeRunner(const Options& options, std::string serverPassword,
                           std::string accountPassword)
    : m_options(options),
      m_bot(options.common.botHost, options.common.botPort, options.common.localPort,
            &BridgeRunner::logLine),
      m_backoff(options.common.reconnectFirst, options.common.reconnectMax),
      m_bridge(bridgeConfig(options),
               sessionConfig(options, std::move(serverPassword), std::move(accountPassword)),
               *this) {
    m_clock.start();
    m_tick.setInterval(100);
    // Drives the bridge's clock every 100 ms, whether or not any socket has activity.
    connect(&m_tick, &QTimer::timeout, this, [this] { guarded([this] { m_bridge.tick(now()); }); });
    // The connect timeout reuses pingTimeout. Only onConnected stops it, so it covers the TCP
    // connect and, with TLS, the handshake as well.
    m_connectTimeout.setSingleShot(true);
    connect(&m_connectTimeout, &QTimer::timeout, this, [this] {
        guarded([this] {
            lost("no answer from " + serverName() +
                 (m_options.tls ? " to the TLS handshake" : std::string()) + " in " +
                 hostcore::formatSeconds(m_options.common.pingTimeout));
        });
    });
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this,
            [this] { guarded([this] { connectToServer(); }); });
    // With TLS, connected only means TCP is up. onConnected then waits for encrypted, so the
    // session writes nothing before the handshake ends.
    connect(&m_irc, &QSslSocket::connected, this, [this] {
        if (!m_options.tls) {
            guarded([this] { onConnected(); });
        }
    });
    connect(&m_irc, &QSslSocket::encrypted, this, [this] { guarded([this] { onConnected(); }); });
    connect(&m_irc, &QSslSocket::readyRead, this, [this] { guarded([this] { onReadable(); }); });
    connect(&m_irc, &QSslSocket::disconnected, this,
            [this] { guarded([this] { lost("the server closed the connection"); }); });
    connect(&m_irc, &QSslSocket::errorOccurred, this,
            [this] { guarded([this] { onSocketError(); }); });
    // The certificate errors are only recorded. Since they are not ignored, Qt drops the
    // connection, and onSocketError reports this text instead of Qt's generic error string.
    connect(&m_irc, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        std::string all;
        for (const QSslError& e : errors) {
            all += (all.empty() ? "" : "; ") + text(e.errorString());
        }
        m_tlsProblem = "the TLS certificate of " + serverName() + " is not accepted: " + all;
    });
}

std::string BridgeRunner::serverName() const {
    return m_options.serverHost + ":" + std::to_string(m_options.serverPort);
}

bool BridgeRunner::start() {
    if (!m_bot.open()) {
        return false;
    }
    // When the bot's socket is readable, receiveWaiting hands each waiting datagram to the bridge
    // with the current time.
    m_botReadable = std::make_unique<QSocketNotifier>(m_bot.handle(), QSocketNotifier::Read);
    connect(m_botReadable.get(), &QSocketNotifier::activated, this, [this] {
        guarded([this] {
            m_bot.receiveWaiting(
                [this](const std::string& datagram) { m_bridge.botDatagram(datagram, now()); });
        });
    });
    // Extra CAs are added to Qt's default set rather than replacing it. A file with no PEM
    // certificate makes start return false before any connection is tried.
    if (m_options.tls) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (!m_options.tlsCa.empty()) {
            const auto ca = QSslCertificate::fromPath(QString::fromStdString(m_options.tlsCa));
            if (ca.isEmpty()) {
                logLine("no PEM certificate in " + m_options.tlsCa + " (--tls-ca)");
                return false;
            }
            tls.addCaCertificates(ca);
        }
        m_irc.setSslConfiguration(tls);
    }
    logLine("talking to the bot at " + m_bot.peer() + " from UDP port " +
            std::to_string(m_options.common.localPort) + " for its channel \"" +
            m_options.channel.substr(1) + "\"");
    // The tick runs from here on, also while IRC is away.
    m_tick.start();
    connectToServer();
    return true;
}

// Clears what belonged to the previous connection: a stale TLS message, the dropping mark set by
// lost, and any half line in the splitter. Without this, the half line would be glued to the new
// server's first line.
void BridgeRunner::connectToServer() {
    m_tlsProblem.clear();
    m_dropping = false;
    m_splitter.clear();
    logLine("connecting to " + serverName() + (m_options.tls ? " with TLS" : ""));
    m_connectTimeout.start(static_cast<int>(m_options.common.pingTimeout.count()));
    const QString host = QString::fromStdString(m_options.serverHost);
    if (m_options.tls) {
        m_irc.connectToHostEncrypted(host, m_options.serverPort);
    } else {
        m_irc.connectToHost(host, m_options.serverPort);
    }
}

void BridgeRunner::onConnected() {
    m_connectTimeout.stop();
    m_online = true;
    logLine("connected to " + serverName() +
            (m_options.tls ? " (TLS, " + text(m_irc.sessionCipher().name()) + ")" : ""));
    m_bridge.ircConnected(now());
}

void BridgeRunner::onReadable() {
    // An IRC line is at most 512 bytes, 8 KiB more with tags; a server that sends more without
    // a line end is broken or hostile, and is left before it fills the memory.
    constexpr std::size_t kLongestLine = 64 * 1024;
    const QByteArray bytes = m_irc.readAll();
    for (const std::string& line :
         m_splitter.feed(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())))) {
        if (m_options.common.verbose) {
            logLine("<< " + line);
        }
        m_bridge.ircLine(line, now());
        if (m_dropping) {
            return;  // the line ended the connection; the rest belongs to it
        }
        // Reaching Registered or Joined counts as a working connection. The backoff is reset, so
        // the next loss starts again from the first wait.
        if (m_bridge.session().state() == IrcSession::State::Registered ||
            m_bridge.session().state() == IrcSession::State::Joined) {
            m_backoff.reset();
        }
    }
    // Checked after the complete lines are handed on, so only an unterminated tail longer than 64
    // KiB triggers it.
    if (m_splitter.pending() > kLongestLine) {
        lost("the server sent more than " + std::to_string(kLongestLine) +
             " bytes without a line end");
    }
}

void BridgeRunner::onSocketError() {
    // Errors that follow our own abort are ignored.
    if (m_dropping) {
        return;
    }
    // A remote close of a live connection gets the same message as disconnected. lost then ignores
    // whichever of the two signals comes second.
    if (m_irc.error() == QAbstractSocket::RemoteHostClosedError && m_online) {
        lost("the server closed the connection");
        return;
    }
    const std::string why = !m_tlsProblem.empty() ? m_tlsProblem : text(m_irc.errorString());
    // m_online decides the wording: before onConnected this is a failed connect, after it a lost
    // connection.
    lost((m_online ? "lost the connection to " : "cannot connect to ") + serverName() + ": " + why);
}

void BridgeRunner::lost(const std::string& why) {
    // Only one loss is handled per connection. disconnected, errorOccurred and abort itself may
    // each report it, but m_dropping or the pending reconnect stops the repeats until
    // connectToServer clears them.
    if (m_dropping || m_reconnect.isActive()) {
        return;
    }
    // Set before abort so that the signals abort emits return early.
    m_dropping = true;
    m_online = false;
    m_connectTimeout.stop();
    // The bridge hears of the loss before the socket is aborted, and the wait comes from the
    // backoff.
    m_bridge.ircDisconnected(now());
    m_irc.abort();
    const Millis wait = m_backoff.next();
    logLine(why + "; reconnecting in " + hostcore::formatSeconds(wait));
    m_reconnect.start(static_cast<int>(wait.count()));
}

void BridgeRunner::dropConnection(const std::string& why) {
    lost(why);
}

void BridgeRunner::writeIrc(const std::string& line) {
    if (m_options.common.verbose) {
        logLine(">> " + irc::redacted(line));
    }
    // Callers give the line without its ending and CR LF is added here. The verbose log shows
    // secret parameters masked by irc::redacted.
    const std::string wire = line + "\r\n";
    m_irc.write(wire.data(), static_cast<qint64>(wire.size()));
}

void BridgeRunner::sendToBot(const std::string& datagram) {
    m_bot.send(datagram);
}

// QUIT goes out only on a live connection, and sending it is waited for at most one second.
// m_dropping is set before abort so the resulting signals schedule no reconnect.
void BridgeRunner::stop() {
    if (m_online) {
        writeIrc("QUIT :the bridge is stopping");
        m_irc.flush();
        m_irc.waitForBytesWritten(1000);
    }
    m_dropping = true;
    m_irc.abort();
}

}  // namespace bridge

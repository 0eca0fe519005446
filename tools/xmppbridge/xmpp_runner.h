#pragma once

#include <QDnsLookup>
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/hostcore/bot_port.h"
#include "tools/hostcore/guarded.h"
#include "tools/hostcore/pacing.h"
#include "tools/xmppbridge/strophe_connection.h"
#include "tools/xmppbridge/xmpp_bridge.h"
#include "tools/xmppbridge/xmpp_options.h"

namespace xmpp {

/// The bridge on real sockets: the XMPP connection with its server found and reconnected, the
/// bot's UDP port, the clock and the log on standard error.
class XmppRunner : public QObject, private ConnectionEvents, private BridgeIo {
public:
    /// The password is given read from its file, never from the command line.
    XmppRunner(const Options& options, std::string password);
    ~XmppRunner() override;

    /// Opens the bot's UDP socket and starts connecting; false (with the reason logged) when
    /// the socket cannot be had.
    bool start();
    /// Leaves the room and the server, as far as a second allows.
    void stop();

    /// One time-stamped line on standard error.
    static void writeLog(const std::string& line);

private:
    struct Target {
        std::string host;
        std::uint16_t port = 0;
    };

    // ConnectionEvents
    void connected(const std::string& boundJid) override;
    void disconnected(const std::string& why, bool wasLoggedIn) override;
    void stanzaReceived(StanzaView stanza) override;
    void drained() override;
    void logLine(const std::string& line) override { writeLog(line); }
    // BridgeIo
    void sendStanza(const Stanza& stanza) override;
    bool sendQueueEmpty() const override { return m_xmpp.sendQueueEmpty(); }
    void dropConnection(const std::string& why) override;
    void sendToBot(const std::string& datagram) override;
    void log(const std::string& line) override { writeLog(line); }

    Millis now() const { return Millis(m_clock.elapsed()); }
    std::string targetName() const;
    void connectToServer();
    void lookUpService();
    void resolveTarget();
    void openTo(const std::string& address);
    void retry(const std::string& why);
    void onTick();
    template <typename F>
    void guarded(F&& work) {
        hostcore::guarded(&XmppRunner::writeLog, std::forward<F>(work));
    }

    Options m_options;
    QElapsedTimer m_clock;
    StropheConnection m_xmpp;
    Bridge m_bridge;
    hostcore::BotPort m_bot;
    std::unique_ptr<QSocketNotifier> m_botReadable;
    std::unique_ptr<QDnsLookup> m_service;
    std::vector<Target> m_targets;  // where the JID's domain says its server is
    std::size_t m_nextTarget = 0;
    Target m_target;
    QTimer m_tick;
    QTimer m_reconnect;
    QTimer m_loginTimeout;  // a server that takes the connection but never lets us in
    hostcore::Backoff m_backoff;
    Millis m_idleTick{1000};
    std::string m_dropReason;  // why we cut the connection ourselves
    bool m_online = false;
    bool m_stopping = false;
};

}  // namespace xmpp

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTimer>

#include <memory>
#include <string>
#include <utility>

#include "tools/hostcore/bot_port.h"
#include "tools/hostcore/guarded.h"
#include "tools/hostcore/pacing.h"
#include "tools/ircbridge/bridge.h"
#include "tools/ircbridge/bridge_options.h"
#include "tools/ircbridge/irc_message.h"

namespace bridge {

/// The bridge on real sockets: the IRC connection with TLS and reconnection, the bot's UDP
/// port, the clock and the log on standard error.
class BridgeRunner : public QObject, private BridgeIo {
public:
    /// Passwords are given read from their files, never from the command line.
    BridgeRunner(const Options& options, std::string serverPassword, std::string accountPassword);

    /// Opens the bot's UDP socket and starts connecting; false (with the reason logged) when
    /// the socket cannot be had.
    bool start();
    /// Says goodbye to the server, as far as the socket takes it at once.
    void stop();

    static void logLine(const std::string& line);

private:
    void writeIrc(const std::string& line) override;
    void sendToBot(const std::string& datagram) override;
    void dropConnection(const std::string& why) override;
    void log(const std::string& line) override { logLine(line); }

    Millis now() const { return Millis(m_clock.elapsed()); }
    std::string serverName() const;
    void connectToServer();
    void onConnected();
    void onReadable();
    void onSocketError();
    void lost(const std::string& why);
    template <typename F>
    void guarded(F&& work) {
        hostcore::guarded(&BridgeRunner::logLine, std::forward<F>(work));
    }

    Options m_options;
    QElapsedTimer m_clock;
    QSslSocket m_irc;
    hostcore::BotPort m_bot;
    std::unique_ptr<QSocketNotifier> m_botReadable;
    QTimer m_tick;
    QTimer m_reconnect;
    QTimer m_connectTimeout;  // a server that takes the connection but never answers
    hostcore::Backoff m_backoff;
    Bridge m_bridge;
    irc::LineSplitter m_splitter;
    bool m_online = false;    // the bridge knows of a live connection
    bool m_dropping = false;  // we are closing the socket ourselves
    std::string m_tlsProblem;
};

}  // namespace bridge

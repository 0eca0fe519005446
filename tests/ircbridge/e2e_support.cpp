/*
 * Starts real IRC servers and clients as child processes for end-to-end tests of the bridge.
 * Ngircd and ServicesNetwork each write config files into their own directory, launch the server
 * and block until a readiness line appears, throwing with the collected output if it does not.
 * ServicesNetwork runs InspIRCd and links Atheme to it on a second port, after which
 * registerAccount speaks raw IRC to NickServ to create an account. Player drives a headless
 * weechat through its fifo and reads its channel log, while RawPlayer speaks IRC itself on a Qt
 * socket bound to a chosen source address. Each start must come first: the other calls rely on the
 * running process, fifo or connection it sets up.
 */
#include "e2e_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <signal.h>

#include <stdexcept>

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

Ngircd::Ngircd() : m_port(freeTcpPort()) {
    // Run as root, ngIRCd reads its files as nobody.
    QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    // The generated config points IncludeDir at this conf.d directory.
    QDir(m_dir.path()).mkdir(QStringLiteral("conf.d"));
}

// Only records the port and files; the [SSL] section is written by the next start, so this must
// come before it.
void Ngircd::enableTls(const std::string& certFile, const std::string& keyFile) {
    m_tlsPort = freeTcpPort();
    m_cert = certFile;
    m_key = keyFile;
}

void Ngircd::start() {
    const std::string dir = m_dir.path().toStdString();
    // Ident and DNS are off so connecting clients wait on no lookups, and MaxNickLength allows
    // 30-character nicks.
    std::string conf = "[Global]\n\tName = irc.test.local\n\tListen = 127.0.0.1\n\tPorts = " +
                       std::to_string(m_port) +
                       "\n[Limits]\n\tMaxConnectionsIP = 0\n\tMaxNickLength = 30\n"
                       "[Options]\n\tIncludeDir = " +
                       dir + "/conf.d\n\tPAM = no\n\tIdent = no\n\tDNS = no\n";
    // A nonzero TLS port, set by enableTls, adds an [SSL] section listening on it beside the plain
    // port.
    if (m_tlsPort != 0) {
        conf += "[SSL]\n\tCertFile = " + m_cert + "\n\tKeyFile = " + m_key +
                "\n\tPorts = " + std::to_string(m_tlsPort) + "\n";
    }
    writeWhole(dir + "/ngircd.conf", conf);
    // A fresh Program is made on each start, so the server can be stopped and started again; -n
    // keeps ngIRCd in the foreground where its output can be watched.
    m_program = std::make_unique<Program>("ngircd");
    m_program->start(QStringLiteral("ngircd"),
                     {QStringLiteral("-n"), QStringLiteral("-f"), q(dir + "/ngircd.conf")});
    if (!m_program->waitFor(" ready.", std::chrono::seconds(60))) {
        throw std::runtime_error("ngircd did not get ready:\n" + m_program->output());
    }
    // Counts successful starts only, since a failed wait throws first.
    ++m_runs;
}

void Ngircd::stop() {
    // Before the first start there is no program, and stopping does nothing.
    if (m_program) {
        m_program->stop();
    }
}

void Ngircd::pause() {
    // SIGSTOP freezes the server without closing its sockets, so clients see it fall silent rather
    // than disconnect; resume sends SIGCONT to continue it.
    m_program->signal(SIGSTOP);
}

void Ngircd::resume() {
    m_program->signal(SIGCONT);
}

// Two ports: one for clients and one on which the services server links in.
ServicesNetwork::ServicesNetwork() : m_port(freeTcpPort()), m_linkPort(freeTcpPort()) {}

ServicesNetwork::~ServicesNetwork() {
    // Services stop before the IRC server they are linked to.
    m_atheme.stop();
    m_inspircd.stop();
}

void ServicesNetwork::start() {
    const std::string dir = m_dir.path().toStdString();
    const std::string port = std::to_string(m_port);
    const std::string link = std::to_string(m_linkPort);
    // The link block's sendpass and recvpass mirror Atheme's receive_password and send_password
    // below, and the uline marks services.test as the services server; SASL is routed to it
    // without requiring TLS.
    writeWhole(
        dir + "/inspircd.conf",
        "<server name=\"irc.test\" description=\"test ircd\" network=\"TestNet\" id=\"1AA\">\n"
        "<admin name=\"test\" nick=\"test\" email=\"test@example.com\">\n"
        "<dns server=\"127.0.0.1\" timeout=\"1\">\n"
        "<log method=\"file\" type=\"* -USERINPUT -USEROUTPUT\" level=\"default\" target=\"" +
            dir +
            "/inspircd.log\">\n"
            "<bind address=\"127.0.0.1\" port=\"" +
            port +
            "\" type=\"clients\">\n"
            "<bind address=\"127.0.0.1\" port=\"" +
            link +
            "\" type=\"servers\">\n"
            "<connect name=\"test\" allow=\"127.0.0.0/8\" timeout=\"60\" pingfreq=\"300\" "
            "hardsendq=\"1M\" softsendq=\"1M\" recvq=\"64K\" threshold=\"1000\" "
            "commandrate=\"1000000\" fakelag=\"no\" localmax=\"1000\" globalmax=\"1000\" "
            "maxconnwarn=\"no\" limit=\"5000\" resolvehostnames=\"no\" useident=\"no\">\n"
            "<module name=\"spanningtree\">\n<module name=\"services_account\">\n"
            "<module name=\"cap\">\n<module name=\"sasl\">\n"
            "<sasl target=\"services.test\" requiressl=\"no\">\n"
            "<link name=\"services.test\" ipaddr=\"127.0.0.1\" port=\"" +
            link +
            "\" allowmask=\"127.0.0.0/8\" sendpass=\"linkpass-out\" recvpass=\"linkpass-in\">\n"
            "<uline server=\"services.test\" silent=\"yes\">\n");
    writeWhole(
        dir + "/atheme.conf",
        "loadmodule \"modules/protocol/inspircd\";\n"
        "loadmodule \"modules/backend/opensex\";\n"
        "loadmodule \"modules/crypto/pbkdf2v2\";\n"
        "loadmodule \"modules/nickserv/main\";\n"
        "loadmodule \"modules/nickserv/register\";\n"
        "loadmodule \"modules/nickserv/identify\";\n"
        "loadmodule \"modules/saslserv/main\";\n"
        "loadmodule \"modules/saslserv/plain\";\n"
        "serverinfo {\n name = \"services.test\";\n desc = \"Atheme test services\";\n"
        " numeric = \"0AA\";\n recontime = 1;\n netname = \"TestNet\";\n"
        " hidehostsuffix = \"users.test\";\n adminname = \"test\";\n"
        " adminemail = \"test@example.com\";\n registeremail = \"noreply@example.com\";\n"
        " loglevel = { error; info; admin; network; };\n maxlogins = 100;\n maxusers = 0;\n"
        " mdlimit = 30;\n emaillimit = 10;\n emailtime = 300;\n auth = none;\n"
        " casemapping = rfc1459;\n};\n"
        "uplink \"irc.test\" {\n host = \"127.0.0.1\";\n port = " +
            link +
            ";\n send_password = \"linkpass-in\";\n receive_password = \"linkpass-out\";\n};\n"
            "nickserv {\n nick = \"NickServ\";\n user = \"NickServ\";\n host = \"services.test\";\n"
            " real = \"Nickname Services\";\n maxnicks = 5;\n expire = 0;\n};\n"
            "saslserv {\n nick = \"SaslServ\";\n user = \"SaslServ\";\n host = \"services.test\";\n"
            " real = \"SASL Authentication Agent\";\n};\n"
            "general {\n flood_msgs = 0;\n flood_time = 10;\n kline_time = 7;\n"
            " commit_interval = 5;\n uplink_sendq_limit = 1048576;\n language = \"en\";\n};\n");
    // InspIRCd must be listening on the link port before Atheme starts, since Atheme connects to
    // it as its uplink.
    m_inspircd.start(QStringLiteral("inspircd"),
                     {QStringLiteral("--runasroot"), QStringLiteral("--nofork"),
                      QStringLiteral("--nopid"), q("--config=" + dir + "/inspircd.conf")});
    if (!m_inspircd.waitFor("InspIRCd is now running as", std::chrono::seconds(30))) {
        throw std::runtime_error("inspircd did not get ready:\n" + m_inspircd.output());
    }
    QDir(m_dir.path()).mkdir(QStringLiteral("atheme-data"));
    m_atheme.start(QStringLiteral("atheme-services"),
                   {QStringLiteral("-n"), QStringLiteral("-c"), q(dir + "/atheme.conf"),
                    QStringLiteral("-D"), q(dir + "/atheme-data"), QStringLiteral("-l"),
                    q(dir + "/atheme.log"), QStringLiteral("-p"), q(dir + "/atheme.pid")});
    // Atheme is run with its own log file, so linking is judged by polling that file for the sync
    // line; the error carries both its output and the log.
    if (!waitUntil(
            [&] {
                return countOf(readWhole(dir + "/atheme.log"), "finished synching with uplink") > 0;
            },
            std::chrono::seconds(30))) {
        throw std::runtime_error("atheme did not link:\n" + m_atheme.output() +
                                 readWhole(dir + "/atheme.log"));
    }
}

// Needs start first: connects as the account's own nick, waits for the welcome, registers with
// NickServ and quits.
void ServicesNetwork::registerAccount(const std::string& account, const std::string& password) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, m_port);
    if (!s.waitForConnected(5000)) {
        throw std::runtime_error("cannot reach inspircd");
    }
    std::string heard;
    // Keeps polling in 100 ms steps up to 20 seconds; heard is never cleared, so text received
    // earlier also satisfies a later wait.
    auto expect = [&](const std::string& text) {
        QDeadlineTimer deadline(20000);
        while (heard.find(text) == std::string::npos) {
            if (deadline.hasExpired()) {
                throw std::runtime_error("no \"" + text + "\" from the server; heard:\n" + heard);
            }
            s.waitForReadyRead(100);
            heard += s.readAll().toStdString();
        }
    };
    s.write(q("NICK " + account + "\r\nUSER " + account + " 0 * :r\r\n").toUtf8());
    expect(" 001 ");
    s.write(
        q("PRIVMSG NickServ :REGISTER " + password + " " + account + "@example.com\r\n").toUtf8());
    expect("is now registered");
    s.write("QUIT\r\n");
    // Lets QUIT leave before the socket is destroyed at the end of the method.
    s.waitForBytesWritten(1000);
}

Player::Player(std::string nick, std::uint16_t port, std::string channel)
    : m_nick(std::move(nick)), m_port(port), m_channel(std::move(channel)) {}

void Player::start() {
    const std::string dir = m_dir.path().toStdString();
    auto set = [](const std::string& setting) { return q("/set " + setting); };
    // -a keeps weechat from connecting on its own, so the settings run by each -r apply before the
    // final /connect; zero anti-flood priorities send lines at once, and a zero flush delay makes
    // log() see them promptly.
    const QStringList args = {
        QStringLiteral("-d"), q(dir), QStringLiteral("-a"), QStringLiteral("-P"),
        QStringLiteral("irc,logger,fifo"), QStringLiteral("-r"),
        set("fifo.file.path " + dir + "/fifo"), QStringLiteral("-r"),
        set("logger.file.flush_delay 0"), QStringLiteral("-r"),
        set("logger.file.path " + dir + "/logs"), QStringLiteral("-r"),
        set("irc.look.nick_mode none"), QStringLiteral("-r"),
        set("irc.server_default.anti_flood_prio_high 0"), QStringLiteral("-r"),
        set("irc.server_default.anti_flood_prio_low 0"), QStringLiteral("-r"),
        set("irc.server_default.autoreconnect_delay 1"), QStringLiteral("-r"),
        q("/server add t 127.0.0.1/" + std::to_string(m_port) + " -notls -nicks=" + m_nick +
          " -username=player -realname=player -autojoin=" + m_channel),
        // Its own source address, so the bot can tell the player from the bridge.
        QStringLiteral("-r"), set("irc.server.t.local_hostname 127.0.0.7"), QStringLiteral("-r"),
        QStringLiteral("/connect t")};
    m_program.start(QStringLiteral("weechat-headless"), args, m_dir.path());
}

void Player::renick(const std::string& nick) {
    say("/nick " + nick);
    // Reconnects would otherwise come back under the nick from start.
    say("/set irc.server.t.nicks " + nick);  // and keep it when reconnecting
}

void Player::say(const std::string& text) {
    // The fifo takes a buffer name, then * and the text to enter there, so text starting with /
    // runs as a weechat command, as renick and stop use.
    const std::string line = "irc.t." + m_channel + " *" + text + "\n";
    QFile fifo(m_dir.filePath(QStringLiteral("fifo")));
    // weechat creates the fifo only after it starts, so the first say may wait up to 10 seconds
    // for it.
    if (!waitUntil([&] { return fifo.exists(); }, std::chrono::seconds(10)) ||
        !fifo.open(QIODevice::WriteOnly) ||
        fifo.write(line.data(), static_cast<qint64>(line.size())) !=
            static_cast<qint64>(line.size())) {
        throw std::runtime_error("cannot write to weechat's fifo");
    }
}

std::string Player::log() const {
    // The logger writes one file per buffer under the logs directory set in start.
    return readWhole(m_dir.path().toStdString() + "/logs/irc.t." + m_channel + ".weechatlog");
}

bool Player::waitForLog(const std::string& text, std::chrono::milliseconds wait,
                        std::size_t times) {
    // Counting occurrences lets a test wait for the same line to appear a given number of times.
    return waitUntil([&] { return countOf(log(), text) >= times; }, wait);
}

int Player::stop() {
    // Asks weechat to quit through the fifo before stopping the process, and returns the result of
    // that stop.
    say("/quit");
    return m_program.stop();
}

RawPlayer::RawPlayer(std::string nick, std::string localAddress)
    : m_nick(std::move(nick)), m_localAddress(std::move(localAddress)) {
    // The socket is the context object, so the handler cannot outlive it.
    QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] { onReadable(); });
}

void RawPlayer::connectTo(std::uint16_t port, const std::string& channel) {
    m_channel = channel;
    // Binding before connecting makes the server see this source address, which the bot uses to
    // tell players apart.
    if (!m_socket.bind(QHostAddress(q(m_localAddress)), 0)) {
        throw std::runtime_error("cannot bind " + m_localAddress);
    }
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    if (!m_socket.waitForConnected(5000)) {
        throw std::runtime_error("cannot connect " + m_nick);
    }
    // JOIN is not sent here; onReadable sends it once the server's 001 arrives.
    m_socket.write(
        q("NICK " + m_nick + "\r\nUSER " + m_nick + " 0 * :" + m_nick + "\r\n").toUtf8());
}

void RawPlayer::say(const std::string& text) {
    m_socket.write(q("PRIVMSG " + m_channel + " :" + text + "\r\n").toUtf8());
}

std::size_t RawPlayer::heardTimes(const std::string& text) const {
    // Sums countOf over every heard line, so one line holding the text twice counts twice.
    std::size_t n = 0;
    for (const auto& line : m_heard) {
        n += countOf(line, text);
    }
    return n;
}

void RawPlayer::onReadable() {
    m_pending += m_socket.readAll().toStdString();
    // Only complete lines are handled; a partial line stays in m_pending until the rest arrives.
    for (auto end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
        std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // PING is checked first, so the server's keepalive is answered whatever else the line
        // holds.
        if (line.rfind("PING ", 0) == 0) {
            m_socket.write(q("PONG " + line.substr(5) + "\r\n").toUtf8());
        } else if (line.find(" 001 ") != std::string::npos) {
            m_socket.write(q("JOIN " + m_channel + "\r\n").toUtf8());
        } else if (line.rfind(":" + m_nick + "!", 0) == 0 &&
                   line.find(" JOIN ") != std::string::npos) {
            m_joined = true;
        } else if (const auto at = line.find(" PRIVMSG " + m_channel + " :");
                   at != std::string::npos) {
            // Keeps the rest of the line from the colon before the text onward; heardTimes matches
            // substrings, so the text is still found.
            m_heard.push_back(line.substr(at + 10 + m_channel.size()));
        }
    }
}

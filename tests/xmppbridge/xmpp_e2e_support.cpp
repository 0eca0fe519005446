/*
 * Runs real external programs in temporary folders for the end-to-end tests. TestCertificates
 * calls openssl three times to make a CA, a server key with its request, and a certificate signed
 * by that CA. Prosody writes a config that embeds those files and a free loopback port, registers
 * accounts through prosodyctl with the same config, and starts or stops the server, judging
 * readiness from its log file. Players assembles the player script's command line and drives it
 * through one-line text commands on its input.
 */
#include "xmpp_e2e_support.h"

#include <QDir>

#include <stdexcept>

#include "tests/support/event_loop.h"

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Runs a setup program to the end with a 30 s limit. A nonzero exit throws with the program's
// output, so a failed openssl or prosodyctl step stops the test with the reason.
void run(const std::string& what, const QString& program, const QStringList& args,
         const QString& folder = {}) {
    Program p(what);
    p.start(program, args, folder);
    if (p.finish(std::chrono::seconds(30)) != 0) {
        throw std::runtime_error(what + " failed:\n" + p.output());
    }
}

}  // namespace

TestCertificates::TestCertificates() {
    const QString dir = m_dir.path();
    // Both the CA and the server use EC keys on the P-256 curve.
    const QString ec = QStringLiteral("ec_paramgen_curve:prime256v1");
    // A self-signed CA valid for two days, marked CA:TRUE and allowed to sign certificates. It
    // runs in the temporary folder, so -CAcreateserial later writes its serial file there too.
    run("openssl (the CA)", QStringLiteral("openssl"),
        {q("req"), q("-x509"), q("-newkey"), q("ec"), q("-pkeyopt"), ec, q("-nodes"), q("-days"),
         q("2"), q("-subj"), q("/CN=Bukvomes test CA"), q("-addext"),
         q("basicConstraints=critical,CA:TRUE"), q("-addext"),
         q("keyUsage=critical,keyCertSign,cRLSign"), q("-keyout"), q(path("ca.key")), q("-out"),
         q(caFile())},
        dir);
    run("openssl (the server's key)", QStringLiteral("openssl"),
        {q("req"), q("-newkey"), q("ec"), q("-pkeyopt"), ec, q("-nodes"), q("-subj"),
         q("/CN=localhost"), q("-keyout"), q(keyFile()), q("-out"), q(path("server.csr"))},
        dir);
    // The subjectAltName covers both localhost and conference.localhost, so a client can verify
    // the server under either name.
    writeWhole(path("server.ext"),
               "subjectAltName=DNS:localhost,DNS:conference.localhost\n"
               "extendedKeyUsage=serverAuth\n"
               "subjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n");
    run("openssl (the server's certificate)", QStringLiteral("openssl"),
        {q("x509"), q("-req"), q("-in"), q(path("server.csr")), q("-CA"), q(caFile()), q("-CAkey"),
         q(path("ca.key")), q("-CAcreateserial"), q("-days"), q("2"), q("-extfile"),
         q(path("server.ext")), q("-out"), q(certificateFile())},
        dir);
}

std::string TestCertificates::path(const char* name) const {
    return m_dir.filePath(QString::fromUtf8(name)).toStdString();
}

// The port is chosen before the config is written, because the config embeds it in c2s_ports.
Prosody::Prosody(const TestCertificates& certificates) : m_port(freeTcpPort()) {
    QDir(m_dir.path()).mkdir(QStringLiteral("data"));
    QDir(m_dir.path()).mkdir(QStringLiteral("certs"));
    writeWhole(path("resolv.conf"), "nameserver 127.0.0.1\n");
    // Wraps a path in double quotes for a Lua string in the config.
    auto quoted = [&](const char* name) { return "\"" + path(name) + "\""; };
    // CI runs as root: Prosody and prosodyctl stay root, in the test's own folder.
    writeWhole(path("prosody.cfg.lua"),
               "run_as_root = true\n"
               "pidfile = " +
                   quoted("prosody.pid") + "\ndata_path = " + quoted("data") +
                   "\ncertificates = " + quoted("certs") +
                   "\ninterfaces = { \"127.0.0.1\" }\nlocal_interfaces = { \"127.0.0.1\" }\n"
                   "c2s_ports = { " +
                   std::to_string(m_port) +
                   " }\nc2s_direct_tls_ports = { }\ns2s_ports = { }\ns2s_direct_tls_ports = { }\n"
                   "http_ports = { }\nhttps_ports = { }\ncomponent_ports = { }\n"
                   "modules_enabled = { \"roster\", \"saslauth\", \"tls\", \"disco\", \"ping\" }\n"
                   "modules_disabled = { \"s2s\", \"offline\" }\n"
                   "c2s_require_encryption = true\nauthentication = \"internal_hashed\"\n"
                   "storage = \"internal\"\n"
                   "disable_sasl_mechanisms = { \"PLAIN\", \"DIGEST-MD5\" }\n"
                   "unbound = { resolvconf = " +
                   quoted("resolv.conf") +
                   " }\n"
                   "log = { { levels = { min = \"info\" }, to = \"file\", filename = " +
                   quoted("prosody.log") +
                   " } }\n"
                   "ssl = { certificate = \"" +
                   certificates.certificateFile() + "\", key = \"" + certificates.keyFile() +
                   "\" }\n"
                   "VirtualHost \"localhost\"\n"
                   "Component \"conference.localhost\" \"muc\"\n"
                   "    muc_room_locking = true\n    muc_room_lock_timeout = 300\n");
}

Prosody::~Prosody() {
    stop();
}

std::string Prosody::path(const char* name) const {
    return m_dir.filePath(QString::fromUtf8(name)).toStdString();
}

// Uses the same config, so the account is stored in this server's own data folder.
void Prosody::registerAccount(const std::string& name, const std::string& password) {
    run("prosodyctl register", QStringLiteral("prosodyctl"),
        {q("--config"), q(path("prosody.cfg.lua")), q("register"), q(name), q("localhost"),
         q(password)});
}

// m_runs counts starts, and readiness waits until the c2s line appears that many times in the log.
// On a second start, the line left by the first run does not count.
void Prosody::start() {
    ++m_runs;
    m_program = std::make_unique<Program>("prosody");
    // -F keeps Prosody in the foreground, so the Program holds the server process itself.
    m_program->start(QStringLiteral("prosody"),
                     {q("--config"), q(path("prosody.cfg.lua")), q("-F")});
    const std::string ready = "Activated service 'c2s' on [127.0.0.1]:" + std::to_string(m_port);
    if (!waitUntil([&] { return countOf(log(), ready) >= static_cast<std::size_t>(m_runs); },
                   std::chrono::seconds(30))) {
        throw std::runtime_error("prosody did not get ready:\n" + m_program->output() + log());
    }
}

// Does nothing if the server was never started. The destructor relies on this.
void Prosody::stop() {
    if (m_program) {
        m_program->stop();
    }
}

std::string Prosody::log() const {
    return readWhole(path("prosody.log"));
}

// The script gets the port, the CA file and the room, then one argument per account in the form
// nick=name@localhost:password.
Players::Players(const Prosody& server, const TestCertificates& certificates,
                 const std::string& room, const std::vector<Account>& accounts)
    : m_args{q(PLAYER_SCRIPT),
             q("--port"),
             q(std::to_string(server.port())),
             q("--ca"),
             q(certificates.caFile()),
             q("--room"),
             q(room)} {
    for (const Account& a : accounts) {
        m_args << q(a.nick + "=" + a.name + "@localhost:" + a.password);
    }
}

void Players::start() {
    // Debian's Python, which has Debian's slixmpp.
    m_program.start(QStringLiteral("/usr/bin/python3"), m_args, {}, true);
}

// Each command is one line on the script's input, with the words separated by spaces.
void Players::say(const std::string& nick, const std::string& text) {
    m_program.write("say " + nick + " " + text + "\n");
}

void Players::rename(const std::string& nick, const std::string& newNick) {
    m_program.write("rename " + nick + " " + newNick + "\n");
}

void Players::kick(const std::string& nick, const std::string& occupant,
                   const std::string& reason) {
    m_program.write("kick " + nick + " " + occupant + " " + reason + "\n");
}

bool Players::waitFor(const std::string& text, std::chrono::milliseconds wait, std::size_t times) {
    return m_program.waitFor(text, wait, times);
}

// Asks the script to quit, then returns its exit code, waiting up to 10 s.
int Players::stop() {
    m_program.write("quit\n");
    return m_program.finish(std::chrono::seconds(10));
}

/*
 * Runs the helper programs of end-to-end tests through QProcess, with file and port helpers beside
 * them. start sets sanitizer options and merges standard output and error into one channel.
 * output() appends whatever is readable to m_output, so text accumulates across calls and waitFor
 * counts matches in all of it since start. finish and stop both read the remaining output and turn
 * the exit into a code, -1 for a crash. The destructor kills a program still running.
 */
#include "tests/support/program.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTcpServer>

#include <signal.h>

#include <set>
#include <stdexcept>

#include "tests/support/event_loop.h"

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

std::size_t countOf(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size())) {
        ++n;
    }
    return n;
}

std::string readWhole(const std::string& path) {
    QFile f(q(path));
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

void writeWhole(const std::string& path, const std::string& bytes) {
    QFile f(q(path));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                                             static_cast<qint64>(bytes.size())) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::uint16_t freeTcpPort() {
    // As with UDP: a server's client and link ports are taken before it binds them.
    static std::set<std::uint16_t> given;
    for (;;) {
        QTcpServer server;
        // Port 0 lets the system choose; the server closes when it leaves scope, so the port is
        // free again but recorded in given.
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            throw std::runtime_error("no free TCP port");
        }
        if (given.insert(server.serverPort()).second) {
            return server.serverPort();
        }
    }
}

Program::~Program() {
    if (running()) {
        // A kill, not stop's terminate, so a test that ends early does not wait out a shutdown;
        // the wait then reaps the process.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void Program::start(const QString& program, const QStringList& args, const QString& folder,
                    bool input) {
    // Output of an earlier run is cleared, so waitFor does not count it again.
    m_output.clear();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A sanitizer report fails the run even when the program otherwise ends well.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("exitcode=86:detect_leaks=1"));
    env.insert(QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("halt_on_error=1:exitcode=87"));
    m_process.setProcessEnvironment(env);
    // With merged channels, the readAll in output() gets standard error too, so error messages are
    // searched in the same text.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    if (!input) {
        // Without input the program sees end of file at once instead of waiting on a pipe nobody
        // writes.
        m_process.setStandardInputFile(QProcess::nullDevice());
    }
    if (!folder.isEmpty()) {
        m_process.setWorkingDirectory(folder);
    }
    m_process.start(program, args);
    if (!m_process.waitForStarted(10000)) {
        throw std::runtime_error("cannot start " + m_name + ": " +
                                 m_process.errorString().toStdString());
    }
}

void Program::write(const std::string& text) {
    m_process.write(text.data(), static_cast<qint64>(text.size()));
    m_process.waitForBytesWritten(5000);
}

std::string Program::output() {
    m_output += m_process.readAll().toStdString();
    return m_output;
}

bool Program::waitFor(const std::string& text, std::chrono::milliseconds wait, std::size_t times) {
    // Each check calls output(), which reads new bytes first; with times 2 the text must appear
    // twice in everything printed since start.
    return waitUntil([&] { return countOf(output(), text) >= times; }, wait);
}

void Program::signal(int number) {
    if (running()) {
        ::kill(static_cast<pid_t>(m_process.processId()), number);
    }
}

int Program::finish(std::chrono::milliseconds wait) {
    // On a timeout the program is stopped instead of left running, and the code comes from stop.
    if (!m_process.waitForFinished(static_cast<int>(wait.count()))) {
        return stop();
    }
    // Reads what is left, so output() after finish holds everything printed.
    output();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

int Program::stop() {
    if (!running()) {
        output();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // SIGTERM first, with 15 s to shut down; a program that ignores it is killed and counts as
    // hung, giving -1.
    m_process.terminate();
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    output();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

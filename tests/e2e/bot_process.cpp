/*
 * Runs one of the two bot programs as a child process for end-to-end tests. The constructor makes
 * a temporary working folder and a separate runtime folder. writeFile fills the working folder,
 * setEnvironment and setArguments prepare the next start, and start launches the binary in that
 * folder with display variables chosen per program. Standard error reaches m_errors only through
 * waitForError and waitForExit, so errors() and reports() show only what those calls have
 * gathered.
 */
#include "tests/e2e/bot_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <ostream>
#include <stdexcept>

std::string nameOf(BotProgram program) {
    return program == BotProgram::Window ? "bukvomes" : "bukvomesd";
}

std::string binaryOf(BotProgram program) {
    // Both names are preprocessor macros this file does not define; the result is handed to
    // QProcess as the program to run.
    return program == BotProgram::Window ? BUKVOMES_BINARY : BUKVOMESD_BINARY;
}

// gtest finds this overload by argument-dependent lookup, so parameterised test output shows the
// program's name.
void PrintTo(BotProgram program, std::ostream* os) {
    *os << nameOf(program);
}

BotProcess::BotProcess(BotProgram program) : m_program(program) {
    // QTemporaryDir makes its folder when constructed; isValid is false when that failed, leaving
    // the bot nowhere to run.
    if (!m_dir.isValid() || !m_runtimeDir.isValid()) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    // Only a test that plays the service manager gives the bot one.
    m_environment.remove(QStringLiteral("NOTIFY_SOCKET"));
}

BotProcess::~BotProcess() {
    // A bot still running when the test ends is killed, with a bounded wait so the destructor
    // cannot hang.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::string BotProcess::folder() const {
    // canonicalPath resolves symbolic links, so the result can be compared with the folder paths
    // the bot prints.
    return QDir(m_dir.path()).canonicalPath().toStdString();
}

void BotProcess::writeFile(const std::string& name, const std::string& bytes) const {
    QFile file(m_dir.filePath(QString::fromStdString(name)));
    // A short write fails like a failed open, so a test never starts on a partly written data
    // file.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
        throw std::runtime_error("cannot write " + name);
    }
}

std::string BotProcess::reports() const {
    // The offscreen platform says what it cannot do; that is no report of ours.
    std::string out;
    std::size_t start = 0;
    // Splits on newlines and keeps each line with its newline: "A\nThis plugin does not support
    // X\n" yields "A\n"; a last line without a newline is still kept.
    while (start < m_errors.size()) {
        std::size_t end = m_errors.find('\n', start);
        end = end == std::string::npos ? m_errors.size() : end + 1;
        const std::string line = m_errors.substr(start, end - start);
        // rfind with position 0 only matches at the start, so only lines that begin with the
        // prefix are dropped.
        if (line.rfind("This plugin does not support", 0) != 0) {
            out += line;
        }
        start = end;
    }
    return out;
}

std::string BotProcess::readFile(const std::string& name) const {
    QFile file(m_dir.filePath(QString::fromStdString(name)));
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file gives the marker "<missing>" instead of throwing, so a comparison with
        // the expected contents just fails.
        return "<missing>";
    }
    return file.readAll().toStdString();
}

void BotProcess::setEnvironment(const std::string& name, const std::string& value) {
    m_environment.insert(QString::fromStdString(name), QString::fromStdString(value));
}

void BotProcess::setArguments(const std::vector<std::string>& arguments) {
    m_arguments.clear();
    for (const std::string& argument : arguments) {
        m_arguments << QString::fromStdString(argument);
    }
}

void BotProcess::start() {
    // Works on a copy, so the values from setEnvironment stay as set for any later start.
    QProcessEnvironment env = m_environment;
    const std::string binary = binaryOf(m_program);
    if (m_program == BotProgram::Window) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        // Nothing of a display: the bot without a window must not need one.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            env.remove(QString::fromUtf8(name));
        }
    }
    // A sanitizer report must fail the run even when the bot otherwise ends well.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("exitcode=86:detect_leaks=1"));
    env.insert(QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("halt_on_error=1:exitcode=87"));
    // Each bot gets a runtime folder of its own, removed with m_runtimeDir.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    m_process.setProcessEnvironment(env);
    // Standard error is the read channel, so waitForReadyRead in waitForError wakes when it has
    // data.
    m_process.setReadChannel(QProcess::StandardError);
    m_process.setWorkingDirectory(m_dir.path());
    m_process.setProgram(QString::fromStdString(binary));
    m_process.setArguments(m_arguments);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        throw std::runtime_error("cannot start " + binary);
    }
}

bool BotProcess::waitForError(const std::string& text, std::chrono::milliseconds wait) {
    QDeadlineTimer deadline(wait.count());
    while (m_errors.find(text) == std::string::npos) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Clamping to at least 1 ms keeps a remaining time of 0 or -1 from meaning an instant
        // return or an endless wait; the loop checks all text gathered so far, so text split
        // across reads is still found.
        m_process.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
        m_errors += m_process.readAllStandardError().toStdString();
    }
    return true;
}

int BotProcess::stop() {
    // On Unix terminate sends SIGTERM; a bot that has not ended after 30 seconds is killed by
    // waitForExit.
    m_process.terminate();
    return waitForExit(std::chrono::seconds(30));
}

int BotProcess::waitForExit(std::chrono::milliseconds wait) {
    // At the deadline the process is killed and -1 returned, so a hung bot does not outlive the
    // test.
    if (!m_process.waitForFinished(static_cast<int>(wait.count()))) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    // Gathers what is left on standard error after the exit, so errors() then holds the whole
    // output.
    m_errors += m_process.readAllStandardError().toStdString();
    // After a crash the exit code means nothing, so it is reported as -1; the sanitizer codes set
    // in start arrive as normal exits.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

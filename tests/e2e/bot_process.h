#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

/// The two programs that run the bot: the window program and the bot without a window.
enum class BotProgram { Window, Daemon };
/// The program's file name, "bukvomes" or "bukvomesd".
std::string nameOf(BotProgram program);
/// The program of this build tree.
std::string binaryOf(BotProgram program);
/// For the tests' names and messages.
void PrintTo(BotProgram program, std::ostream* os);

/// A real bot program of this build tree, started in a temporary working folder with the
/// given data files: the window program on the offscreen platform, the other with no display
/// platform at all.
class BotProcess {
public:
    explicit BotProcess(BotProgram program);
    ~BotProcess();

    /// The folder the bot works in; its files are written before start().
    std::string folder() const;
    /// Writes a data file (bytes as given).
    void writeFile(const std::string& name, const std::string& bytes) const;
    std::string readFile(const std::string& name) const;

    /// Sets a variable of the bot's environment, for the next start().
    void setEnvironment(const std::string& name, const std::string& value);
    /// The bot's command line after its name, for the next start().
    void setArguments(const std::vector<std::string>& arguments);
    void start();
    /// Waits until standard error holds the text (UTF-8); false at the deadline.
    bool waitForError(const std::string& text, std::chrono::milliseconds wait);
    std::string errors() const { return m_errors; }
    /// Standard error without the display platform's own notices: the bot's reports.
    std::string reports() const;
    /// Asks the bot to end as an operator's Ctrl+C does; its exit code, -1 when it crashed
    /// or had to be killed.
    int stop();
    /// Waits for the bot to end by itself; its exit code, -1 when it crashed or was still
    /// running at the deadline (it is then killed).
    int waitForExit(std::chrono::milliseconds wait);

private:
    BotProgram m_program;
    QTemporaryDir m_dir;
    QTemporaryDir m_runtimeDir;
    QProcess m_process;
    QStringList m_arguments;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    std::string m_errors;
};

#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <string>

/// The real bot program, started in a temporary working folder with the given data files
/// on the offscreen platform.
class BotProcess {
public:
    BotProcess();
    ~BotProcess();

    /// The folder the bot works in; its files are written before start().
    std::string folder() const;
    /// Writes a data file (bytes as given).
    void writeFile(const std::string& name, const std::string& bytes) const;
    std::string readFile(const std::string& name) const;

    void start();
    /// Waits until standard error holds the text (UTF-8); false at the deadline.
    bool waitForError(const std::string& text, std::chrono::milliseconds wait);
    std::string errors() const { return m_errors; }
    /// Standard error without the display platform's own notices: the bot's reports.
    std::string reports() const;
    /// Asks the bot to end as an operator's Ctrl+C does; its exit code, -1 when it crashed
    /// or had to be killed.
    int stop();

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_runtimeDir;
    QProcess m_process;
    std::string m_errors;
};

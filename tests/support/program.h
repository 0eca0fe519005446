#pragma once

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <string>

// Real programs that the end-to-end tests run beside the bot: servers, clients, the bridges,
// each read through its standard output and error.

std::size_t countOf(const std::string& haystack, const std::string& needle);
std::string readWhole(const std::string& path);
void writeWhole(const std::string& path, const std::string& bytes);
/// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t freeTcpPort();

/// One program of the test, its standard output and error read together.
class Program {
public:
    explicit Program(std::string name) : m_name(std::move(name)) {}
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /// With input, the program reads what write() gives it; else its standard input is empty.
    void start(const QString& program, const QStringList& args, const QString& folder = {},
               bool input = false);
    void write(const std::string& text);
    /// Waits until the output holds the text `times` times.
    bool waitFor(const std::string& text, std::chrono::milliseconds wait, std::size_t times = 1);
    std::string output();
    /// Waits for the program to end by itself; stops it at the deadline.
    int finish(std::chrono::milliseconds wait);
    /// SIGTERM, as a service manager stops it; the exit code, -1 when it crashed or hung.
    int stop();
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    /// Sends the signal to the program (SIGSTOP: it stops answering, as a hung server does).
    void signal(int number);

private:
    std::string m_name;
    QProcess m_process;
    std::string m_output;
};

#pragma once

#include <iosfwd>
#include <string>

#include "platform/error_report.h"

/// The message as the report shows it: a "." is added when the message is not empty and its
/// last byte is greater than "." in byte order.
std::string withFullStop(std::string message);

/// The general error report as lines of a log stream: each report one UTF-8 line with the
/// text a box would show, so that a reader of the stream can tell the reports apart. The
/// whole report of the bot without a window; the window's boxes write the same lines.
class LogReport : public platform::ErrorReport {
public:
    explicit LogReport(std::ostream& log) : m_log(log) {}

    /// The message is Windows-1251 bytes.
    void report(const std::string& message) override;

private:
    std::ostream& m_log;
};

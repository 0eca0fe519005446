#pragma once

#include <QString>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/error_report.h"
#include "ui/log_report.h"

class QMessageBox;

/// The general error report on screen: a stop box with the application title, shown without
/// a nested event loop, so sockets and the timer go on while it is up. At most one box is on
/// screen; a report made while it is showing goes to standard error only. Every report goes
/// to standard error as one UTF-8 line with the box's text.
class MessageBoxReport : public platform::ErrorReport {
public:
    MessageBoxReport(QString title, std::ostream& log);
    ~MessageBoxReport() override;
    MessageBoxReport(const MessageBoxReport&) = delete;
    MessageBoxReport& operator=(const MessageBoxReport&) = delete;

    /// The message is Windows-1251 bytes.
    void report(const std::string& message) override;

    bool showing() const;
    /// The box, once a report has made it; none before.
    QMessageBox* box() const { return m_box.get(); }
    /// Reports that found a box on screen and went to standard error only.
    std::uint64_t unshown() const { return m_unshown; }

private:
    QString m_title;
    LogReport m_log;
    std::unique_ptr<QMessageBox> m_box;
    std::uint64_t m_unshown = 0;
};

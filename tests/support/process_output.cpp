/*
 * Collects a child process's standard error until a given text shows up, the process stops running
 * or the deadline passes.
 */
#include "tests/support/process_output.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>

std::string readErrorsUntil(QProcess& process, const std::string& text,
                            std::chrono::milliseconds wait) {
    QDeadlineTimer deadline(wait.count());
    std::string errors;
    while (errors.find(text) == std::string::npos && !deadline.hasExpired() &&
           process.state() == QProcess::Running) {
        // The wait is at least 1 ms, so a remaining time of 0 still waits a little instead of
        // returning at once and spinning.
        process.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
        errors += process.readAllStandardError().toStdString();
    }
    return errors;
}

#pragma once

#include <chrono>
#include <string>

class QProcess;

/// Reads the process's standard error until it holds the text, the process ends or the wait
/// is over; all that was read.
std::string readErrorsUntil(QProcess& process, const std::string& text,
                            std::chrono::milliseconds wait);

/*
 * Turns a report into one UTF-8 log line, with a full stop added and line breaks made spaces.
 */
#include "ui/log_report.h"

#include <ostream>

#include "data/encoding.h"

std::string withFullStop(std::string message) {
    // Unsigned, so Windows-1251 letters (0x80 and up) get a stop; "Done!" gets none, since "!" is
    // below ".".
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        message += '.';
    }
    return message;
}

void LogReport::report(const std::string& message) {
    std::string line = encoding::toUtf8(withFullStop(message));
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    m_log << line << std::endl;
}

#pragma once

#include <string>

namespace hostcore {

/// One line on standard error, with the local time and the program's name in front:
/// "2026-12-17 12:00:00 ircbridge: connected to irc.example.org:6697".
void writeStampedLog(const char* program, const std::string& line);

}  // namespace hostcore

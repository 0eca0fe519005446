#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The programs of the bot take no arguments but the two that every command-line tool knows.
namespace command_line {

enum class Request { Run, Help, Version };

/// --help (or -h) anywhere asks for the help, else --version for the version.
Request requested(const std::vector<std::string>& arguments);
/// Writes the help or the version to out when the arguments ask for one; true then, and the
/// program ends with status 0.
bool answered(const std::vector<std::string>& arguments, bool window, std::ostream& out);

/// The help of bukvomes (window) or bukvomesd: what the program is, where it works and with
/// what, and where the README is.
std::string help(bool window);
/// "bukvomes 2.3", and a line end.
std::string version(bool window);

}  // namespace command_line

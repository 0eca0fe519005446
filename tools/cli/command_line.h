#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

// The tools' command lines go through CLI11; what it reports is said in the tools' own words.
namespace cli {

/// Parses args (without the program name) with the app's options. An option given twice takes
/// the last value; arguments the app does not know are left in app.remaining() for the caller
/// to name. The result is one line saying what is wrong ("--nick needs a value"), or empty.
std::string parse(CLI::App& app, const std::vector<std::string>& args);

}  // namespace cli

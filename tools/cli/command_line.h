#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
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

/// Options that take a value, each read as text for the caller to check after parse(), in the
/// order they were named; one not given stays nullopt.
using Valued = std::vector<std::pair<std::string, std::optional<std::string>>>;

/// Adds the named options to the app, their values going into `into`, which must stay alive
/// and unchanged until the parse is done: the app keeps references into it.
void addValued(CLI::App& app, Valued& into, std::initializer_list<const char*> names);

/// The first argument parse() left over, named for the user ("unknown option '--x'",
/// "unexpected argument 'x'"), or empty when there is none.
std::string leftOver(const CLI::App& app);

}  // namespace cli

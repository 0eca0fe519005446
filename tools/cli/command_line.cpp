/*
 * Wraps CLI11 so callers get an error text instead of exceptions. parse must run after every
 * option has been added, because it sets last-one-wins only on the options present at that point.
 * It also allows extras, so unknown arguments stay in remaining() for the caller, for example
 * through leftOver, to report. addValued registers string options whose values land in a list
 * owned by the caller, and that list must outlive parsing.
 */
#include "tools/cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace cli {

// An option given twice keeps its last value. CLI11 parses a vector from its back, hence the
// reversed copy.
std::string parse(CLI::App& app, const std::vector<std::string>& args) {
    app.allow_extras();
    for (CLI::Option* option : app.get_options()) {
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        // CLI11 says "--nick: 1 required TEXT missing".
        const std::string what = e.what();
        // An option with no value becomes, for example, "--nick needs a value".
        return what.substr(0, what.find(':')) + " needs a value";
    } catch (const CLI::ParseError& e) {
        return e.what();
    }
    return {};
}

// The callbacks hold references to elements of into. So into is cleared and reserved, all entries
// are added, and only then are references taken. Adding to into afterwards, or destroying it
// before parsing, leaves the callbacks dangling.
void addValued(CLI::App& app, Valued& into, std::initializer_list<const char*> names) {
    into.clear();
    into.reserve(names.size());
    for (const char* name : names) {
        into.emplace_back(name, std::nullopt);
    }
    for (auto& entry : into) {
        std::optional<std::string>& value = entry.second;
        app.add_option_function<std::string>(entry.first,
                                             [&value](const std::string& v) { value = v; });
    }
}

// Names only the first leftover: "--x" or "-x" gives "unknown option '--x'", anything else gives
// "unexpected argument 'x'", and no leftovers give "".
std::string leftOver(const CLI::App& app) {
    const auto extra = app.remaining();
    if (extra.empty()) {
        return {};
    }
    return (extra.front().rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") +
           extra.front() + "'";
}

}  // namespace cli

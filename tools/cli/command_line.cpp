#include "tools/cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace cli {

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
        return what.substr(0, what.find(':')) + " needs a value";
    } catch (const CLI::ParseError& e) {
        return e.what();
    }
    return {};
}

}  // namespace cli

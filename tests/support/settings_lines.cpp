/*
 * Builds settings text for tests: every schema line starts with its shipped value, the lines asked
 * for by number are replaced, and all are joined with CR LF.
 */
#include "tests/support/settings_lines.h"

#include "data/settings_schema.h"

std::vector<std::string> settingsLines(std::initializer_list<SettingsValue> values) {
    std::vector<std::string> lines;
    for (const auto& line : settings_schema::kLines) {
        lines.emplace_back(line.key);
        lines.back() += line.shippedValue;
    }
    for (const SettingsValue& v : values) {
        // at throws for a line number beyond the schema; a later value for the same line replaces
        // an earlier one.
        lines.at(v.line) = std::string(settings_schema::kLines.at(v.line).key) + v.value;
    }
    return lines;
}

std::string settingsFile(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string settingsFile(std::initializer_list<SettingsValue> values) {
    return settingsFile(settingsLines(values));
}

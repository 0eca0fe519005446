#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

/// The value, after its key, of one line of the settings file, by the line's number
/// (settings_schema::kPort and the others). Windows-1251 bytes.
struct SettingsValue {
    std::size_t line;
    std::string value;
};

/// The fourteen lines of a settings file: each line's key and the value given for it, the
/// shipped value for the others.
std::vector<std::string> settingsLines(std::initializer_list<SettingsValue> values = {});

/// Lines as a file's text, each followed by CR LF.
std::string settingsFile(const std::vector<std::string>& lines);

/// settingsLines as a file's text.
std::string settingsFile(std::initializer_list<SettingsValue> values = {});

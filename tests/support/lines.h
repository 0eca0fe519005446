#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

/// Lines joined by CR LF, each line followed by one, as the data files hold them.
inline std::string crlfLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

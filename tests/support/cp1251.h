#pragma once

#include <string>
#include <string_view>

#include "data/encoding.h"

/// Windows-1251 bytes of a UTF-8 test literal; the literal must be one the code page holds.
inline std::string cp(std::string_view utf8) {
    return encoding::fromUtf8(utf8).value();
}

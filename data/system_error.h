#pragma once

#include <string>

/// The system's description of an error code in the locale's language, converted from the
/// locale's encoding to Windows-1251 (a character the code page lacks becomes "?"), without
/// trailing spaces and full stops.
std::string systemErrorText(int errorCode);

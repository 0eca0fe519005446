#pragma once

#include <string>
#include <string_view>

// Every data file is Windows-1251; one saved as UTF-8 by an editor reads as garbage without
// failing, so the programs warn about it.
namespace utf8_check {

/// True when the bytes are valid UTF-8 holding at least one character beyond ASCII. Windows-1251
/// Cyrillic text is next to never valid UTF-8: a capital letter would have to be followed by
/// one of the code page's rare punctuation bytes every time.
bool looksLikeUtf8(std::string_view bytes);

/// One line for the operator: the file seems to be UTF-8 and how to convert it.
std::string conversionHint(const std::string& file);

}  // namespace utf8_check

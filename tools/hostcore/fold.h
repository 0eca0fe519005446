#pragma once

#include <string>
#include <string_view>

// A player's line as the bot should judge it. The shipped dictionary holds lower-case words
// with ё written as е, so «Икона» and «Ёлка» typed on a phone count as «икона» and «елка» do.
namespace hostcore {

enum class Folding {
    Words,  // letters to lower case, ё and Ё to е
    Exact,  // the letters as typed
};

/// IRC formatting codes (bold, colour with its digits, reset, reverse, italics, strike-through,
/// underline) are removed, every other control byte becomes a space, then the letters are
/// folded as asked. The text is Windows-1251.
std::string foldText(std::string_view cp1251, Folding folding);

}  // namespace hostcore

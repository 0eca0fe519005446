#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/wordlist/subwords.h"

// A wrong input file makes no usable list; each check gives one line that says what is wrong
// and what to do, or the empty text when the input is fine.
namespace wordlist {

/// A dictionary holds at least one line of words between spaces (" кот "), which neither a
/// word list nor a file of phrases does, though a phrase has words between spaces too.
std::string dictionaryProblem(const std::string& file, std::string_view text, std::size_t words);
std::string familiarProblem(const std::string& file, std::string_view text, std::size_t words);
/// When nothing qualified: which limits to loosen.
std::string selectionProblem(const std::string& dictionary, const Selection& selection,
                             std::size_t chosen);

}  // namespace wordlist

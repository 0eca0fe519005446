#include "tools/wordlist/input_check.h"

#include "data/utf8_check.h"

namespace wordlist {

std::string dictionaryProblem(const std::string& file, std::string_view text, std::size_t words) {
    if (utf8_check::looksLikeUtf8(text)) {
        return utf8_check::conversionHint(file);
    }
    if (words == 0) {
        return file +
               " holds no dictionary words: a dictionary has each word between two spaces, "
               "as slova.txt does (\" кот \"); a list of one word a line, as spisok.txt, is none";
    }
    return {};
}

std::string familiarProblem(const std::string& file, std::string_view text, std::size_t words) {
    if (utf8_check::looksLikeUtf8(text)) {
        return utf8_check::conversionHint(file);
    }
    if (words == 0) {
        return file + " holds no words";
    }
    return {};
}

std::string selectionProblem(const std::string& dictionary, const Selection& selection,
                             std::size_t chosen) {
    if (chosen > 0) {
        return {};
    }
    return "no word of " + dictionary + " has " + std::to_string(selection.minLength) + " to " +
           std::to_string(selection.maxLength) + " letters and " +
           std::to_string(selection.minCount) +
           " or more words in it; lower --min-count or widen --min-length and --max-length "
           "(nothing written)";
}

}  // namespace wordlist

#include "tools/wordlist/input_check.h"

#include <algorithm>

#include "data/utf8_check.h"

namespace wordlist {

namespace {

bool isLetter(unsigned char c) {
    // Windows-1251: the Latin letters, А to я, Ё and ё; a hyphen joins the parts of a word.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0 || c == 0xA8 ||
           c == 0xB8 || c == '-';
}

/// A line of a dictionary: words of letters alone, each between two spaces (" кот ", or
/// " кот ток "). Phrases have punctuation or no space at one end, a word list no spaces at all.
bool isDictionaryLine(std::string_view line) {
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    if (line.size() < 3 || line.front() != ' ' || line.back() != ' ' ||
        line.find_first_not_of(' ') == std::string_view::npos) {
        return false;
    }
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || isLetter(static_cast<unsigned char>(c)); });
}

bool holdsDictionaryLine(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (isDictionaryLine(text.substr(0, end))) {
            return true;
        }
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return false;
}

}  // namespace

std::string dictionaryProblem(const std::string& file, std::string_view text, std::size_t words) {
    if (utf8_check::looksLikeUtf8(text)) {
        return utf8_check::conversionHint(file);
    }
    if (words == 0 || !holdsDictionaryLine(text)) {
        return file +
               " holds no dictionary words: a dictionary has each word between two spaces, "
               "as slova.txt does (\" кот \"); a list of one word a line, as spisok.txt, or of "
               "phrases, as Fraz.txt, is none";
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

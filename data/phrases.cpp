/*
 * Phrases come by number through Get: at most 4096 bytes each, empty when the line is missing.
 */
#include "data/phrases.h"

#include "data/linelist.h"

std::string phrase(const LineList& phrases, std::size_t n) {
    return phrases.Get(n);
}

std::string AnnounceText(const LineList& phrases, std::string_view currentWord) {
    return phrase(phrases, 11) + " [url]" + std::string(currentWord) + "[/url]";
}

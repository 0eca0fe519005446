#pragma once

#include <string>
#include <string_view>

class LineList;

/// Line n of the phrase list as it stands now; a missing line is the empty text.
std::string phrase(const LineList& phrases, std::size_t n);

/// The next-word announcement, phrase 11 + " [url]" + word + "[/url]", built afresh each time.
std::string AnnounceText(const LineList& phrases, std::string_view currentWord);

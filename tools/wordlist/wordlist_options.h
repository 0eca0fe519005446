#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/wordlist/subwords.h"

namespace wordlist {

struct Options {
    std::string dictionary;
    std::string familiar;  // empty: every word of the dictionary may be chosen
    std::string output;    // empty: standard output
    SubWordRule rule;
    Selection selection;
    std::optional<std::uint32_t> seed;  // none: dictionary order
    bool wordsOnly = false;
    bool help = false;
};

struct ParsedOptions {
    Options options;
    std::string error;  // not empty when the command line cannot be used
};

ParsedOptions parseOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

/// The output text: "word<TAB>count" lines, or the words alone, each line ended by CR LF.
std::string formatCandidates(const std::vector<Candidate>& candidates, bool wordsOnly);

}  // namespace wordlist

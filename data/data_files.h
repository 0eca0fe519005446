#pragma once

#include <array>
#include <string_view>

// The six data files of the working folder and what their lists hold before loading. The
// build reads the names from here for the scripts, the launcher and the service
// (cmake/DataFiles.cmake), so each name stays a constant of its own, spelled as below.
namespace data_files {

inline constexpr const char* kDictionary = "slova.txt";
inline constexpr const char* kWordList = "spisok.txt";
inline constexpr const char* kScores = "scores.txt";
inline constexpr const char* kSettings = "settings.txt";
inline constexpr const char* kPhrases = "Fraz.txt";
inline constexpr const char* kAdmins = "Admins.txt";

/// All six, in the order the bot loads them.
inline constexpr std::array<const char*, 6> kAll = {kDictionary, kWordList, kScores,
                                                    kSettings,   kPhrases,  kAdmins};

inline constexpr std::string_view kDictionaryInitial = "Memo1\r\n";
inline constexpr std::string_view kWordListInitial = "Memo2\r\n";
inline constexpr std::string_view kScoresInitial = "\r\n";
inline constexpr std::string_view kSettingsInitial = "";
inline constexpr std::string_view kPhrasesInitial = "Fraz\r\n";
inline constexpr std::string_view kAdminsInitial = "Admins\r\n";

}  // namespace data_files

#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The fourteen lines of the settings file: the one place that says what each line is called,
// how it reaches its field, what the field holds at start-up and what the shipped file says.
namespace settings_schema {

/// How a line is read into its field and written from it.
enum class Type {
    Text,        ///< the bytes after the key's length, at most 256, into a text field
    PointsRule,  ///< "true": a point a letter; "false": the power rule; other text: no change
    Pieces,      ///< "true": pieces forbidden; "false": allowed; other text: no change
    Flag,        ///< "true": on; "false": off; other text: no change
    AdminFlag,   ///< on exactly when the value is "true"; a missing line too turns it off
    Unused,      ///< written as the key alone, never read
};

/// The lines by number, named for the field each one holds.
enum Line : std::size_t {
    kChannel,
    kInterval,
    kOwnerNick,
    kSkipPenalty,
    kPointsRule,
    kPort,
    kPieces,
    kWordInTopic,
    kOwnerAddress,
    kWordsUntilStop,
    kStartAdmins,
    kStopAdmins,
    kStatAdmins,
    kSledAdmins,
    kLineCount
};

/// Values are what follows the key, in Windows-1251.
struct LineSchema {
    std::string_view key;
    Type type;
    /// The field's value before any settings file is applied, as this line would say it. The
    /// empty text of the piece choice chooses neither, as the window starts.
    std::string_view startValue;
    /// What the shipped settings.txt says.
    std::string_view shippedValue;
};

inline constexpr std::string_view kStartChannel = "\xF1\xEB\xEE\xE2\xE0";  // "слова"

inline constexpr std::array<LineSchema, kLineCount> kLines = {{
    {"Kanal=", Type::Text, kStartChannel, kStartChannel},
    {"Interval=", Type::Text, "50", "60"},
    {"Vladelec=", Type::Text, "", ""},
    {"!Sled=", Type::Text, "-10", "-10"},
    {"BukvaOchko=", Type::PointsRule, "false", "false"},
    {"Port=", Type::Text, "1000", "1000"},
    {"ZapretKusok=", Type::Pieces, "", "true"},
    {"SlovoVtemu=", Type::Flag, "false", "true"},
    {"IPVladelca=", Type::Unused, "", ""},
    {"SlovDoOstanov=", Type::Text, "", "5"},
    {"!Start=", Type::AdminFlag, "false", "false"},
    {"!Stop=", Type::AdminFlag, "false", "false"},
    {"!Stat=", Type::AdminFlag, "false", "false"},
    {"!Sled=", Type::AdminFlag, "false", "false"},
}};

}  // namespace settings_schema

#include "data/settings_file.h"

#include <string>
#include <string_view>

#include "data/linelist.h"
#include "data/operator_settings.h"
#include "data/settings_schema.h"

namespace {

using settings_schema::Type;

constexpr std::size_t kMaxValueBytes = 256;

// The value of a text line: its bytes after the key's length, at most 256 of them. The key's
// own bytes are not looked at.
std::string valueAfter(const std::string& text, std::string_view key) {
    // A line no longer than its key, such as "Port=" alone or a missing line, gives the empty
    // value; "Port=1000" gives "1000".
    if (text.size() <= key.size()) {
        return {};
    }
    return text.substr(key.size(), kMaxValueBytes);
}

// Reached only from storedLine, for the six Text lines; any other number falls to wordsUntilStop.
std::string textOf(const OperatorSettings& fields, std::size_t line) {
    switch (line) {
        case settings_schema::kChannel:
            return fields.channel();
        case settings_schema::kInterval:
            return fields.interval();
        case settings_schema::kOwnerNick:
            return fields.ownerNick();
        case settings_schema::kSkipPenalty:
            return fields.skipPenalty();
        case settings_schema::kPort:
            return fields.port();
        case settings_schema::kWordsUntilStop:
        default:
            return fields.wordsUntilStop();
    }
}

// Reached only from applyLine for Text lines, with the same fall-through to setWordsUntilStop.
void setText(SettingsFields& fields, std::size_t line, const std::string& value) {
    switch (line) {
        case settings_schema::kChannel:
            return fields.setChannel(value);
        case settings_schema::kInterval:
            return fields.setInterval(value);
        case settings_schema::kOwnerNick:
            return fields.setOwnerNick(value);
        case settings_schema::kSkipPenalty:
            return fields.setSkipPenalty(value);
        case settings_schema::kPort:
            return fields.setPort(value);
        case settings_schema::kWordsUntilStop:
        default:
            return fields.setWordsUntilStop(value);
    }
}

// Called only for the four AdminFlag lines, 10 to 13; other numbers fall to Sled.
AdminFlag adminFlagOf(std::size_t line) {
    switch (line) {
        case settings_schema::kStartAdmins:
            return AdminFlag::Start;
        case settings_schema::kStopAdmins:
            return AdminFlag::Stop;
        case settings_schema::kStatAdmins:
            return AdminFlag::Stat;
        case settings_schema::kSledAdmins:
        default:
            return AdminFlag::Sled;
    }
}

// The choice a "true" or "false" line makes; other text makes none.
enum class Choice { None, True, False };

// "SlovoVtemu=true" is True, while "SlovoVtemu=True", a trailing space or another key give None.
Choice choiceOf(const std::string& text, std::string_view key) {
    if (text.size() < key.size() || text.compare(0, key.size(), key) != 0) {
        return Choice::None;
    }
    const std::string_view value = std::string_view(text).substr(key.size());
    return value == "true" ? Choice::True : value == "false" ? Choice::False : Choice::None;
}

void applyLine(std::size_t line, const std::string& text, SettingsFields& fields) {
    const settings_schema::LineSchema& schema = settings_schema::kLines[line];
    const Choice choice = choiceOf(text, schema.key);
    switch (schema.type) {
        case Type::Text:
            setText(fields, line, valueAfter(text, schema.key));
            break;
        case Type::PointsRule:
            // "BukvaOchko" ("a point a letter") is true when the power rule is not chosen.
            if (choice != Choice::None) {
                fields.setPowerPoints(choice == Choice::False);
            }
            break;
        case Type::Pieces:
            if (choice != Choice::None) {
                // With the start value "" the choice is None, so Pieces stays Neither as
                // PlainSettings begins.
                fields.setPieces(choice == Choice::True ? Pieces::Forbidden : Pieces::Allowed);
            }
            break;
        case Type::Flag:
            if (choice != Choice::None) {
                fields.setWordInTopic(choice == Choice::True);
            }
            break;
        case Type::AdminFlag:
            // Set even for None, so a missing or misspelled line turns the restriction off.
            fields.setAdminsOnly(adminFlagOf(line), choice == Choice::True);
            break;
        case Type::Unused:
            break;
    }
}

std::string_view trueFalse(bool on) {
    return on ? "true" : "false";
}

// Mirrors applyLine: powerPoints true is written as "BukvaOchko=false", and Pieces Neither as
// "ZapretKusok=false", which reads back as Allowed.
std::string storedLine(std::size_t line, const OperatorSettings& fields) {
    const settings_schema::LineSchema& schema = settings_schema::kLines[line];
    std::string text(schema.key);
    switch (schema.type) {
        case Type::Text:
            text += textOf(fields, line);
            break;
        case Type::PointsRule:
            text += trueFalse(!fields.powerPoints());
            break;
        case Type::Pieces:
            text += trueFalse(fields.pieces() == Pieces::Forbidden);
            break;
        case Type::Flag:
            text += trueFalse(fields.wordInTopic());
            break;
        case Type::AdminFlag:
            text += trueFalse(fields.adminsOnly(adminFlagOf(line)));
            break;
        // The line is written as its key alone.
        case Type::Unused:
            break;
    }
    return text;
}

}  // namespace

void ApplySettings(const LineList& settings, SettingsFields& fields) {
    for (std::size_t line = 0; line < settings_schema::kLineCount; ++line) {
        // Get gives the empty text past Count, so for a short list the remaining Text fields
        // become empty, choice fields stay and admin flags go off.
        applyLine(line, settings.Get(line), fields);
    }
}

void storeSettings(const OperatorSettings& fields, LineList& settings) {
    for (std::size_t line = 0; line < settings_schema::kLineCount; ++line) {
        // Each line is replaced whole, key included; Put ignores numbers past the list's last
        // piece.
        settings.Put(line, storedLine(line, fields));
    }
}

void applyStartValues(SettingsFields& fields) {
    for (std::size_t line = 0; line < settings_schema::kLineCount; ++line) {
        const settings_schema::LineSchema& schema = settings_schema::kLines[line];
        // Start values pass through applyLine as if read from a file, so the same parsing decides
        // them.
        applyLine(line, std::string(schema.key) + std::string(schema.startValue), fields);
    }
}

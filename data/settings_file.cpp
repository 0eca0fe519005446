#include "data/settings_file.h"

#include <string>
#include <string_view>

#include "data/linelist.h"
#include "data/operator_settings.h"

namespace {

constexpr std::size_t kMaxValueBytes = 256;

// The value of a text line: its bytes after the key's length, at most 256 of them.
std::string valueAfter(const LineList& settings, std::size_t line, std::string_view key) {
    const std::string text = settings.Get(line);
    if (text.size() <= key.size()) {
        return {};
    }
    return text.substr(key.size(), kMaxValueBytes);
}

std::string_view trueFalse(bool on) {
    return on ? "true" : "false";
}

void putFlag(LineList& settings, std::size_t line, std::string_view key, bool on) {
    std::string text(key);
    text += trueFalse(on);
    settings.Put(line, text);
}

void putText(LineList& settings, std::size_t line, std::string_view key, const std::string& value) {
    std::string text(key);
    text += value;
    settings.Put(line, text);
}

struct FlagLine {
    std::size_t line;
    std::string_view key;
    AdminFlag flag;
};

constexpr FlagLine kFlagLines[] = {
    {10, "!Start=", AdminFlag::Start},
    {11, "!Stop=", AdminFlag::Stop},
    {12, "!Stat=", AdminFlag::Stat},
    {13, "!Sled=", AdminFlag::Sled},
};

}  // namespace

void ApplySettings(const LineList& settings, SettingsFields& fields) {
    fields.setChannel(valueAfter(settings, 0, "Kanal="));
    fields.setInterval(valueAfter(settings, 1, "Interval="));
    fields.setOwnerNick(valueAfter(settings, 2, "Vladelec="));
    fields.setSkipPenalty(valueAfter(settings, 3, "!Sled="));
    fields.setPort(valueAfter(settings, 5, "Port="));

    const std::string points = settings.Get(4);
    if (points == "BukvaOchko=true") {
        fields.setPowerPoints(false);
    } else if (points == "BukvaOchko=false") {
        fields.setPowerPoints(true);
    }

    const std::string pieces = settings.Get(6);
    if (pieces == "ZapretKusok=true") {
        fields.setPieces(Pieces::Forbidden);
    } else if (pieces == "ZapretKusok=false") {
        fields.setPieces(Pieces::Allowed);
    }

    const std::string topic = settings.Get(7);
    if (topic == "SlovoVtemu=true") {
        fields.setWordInTopic(true);
    } else if (topic == "SlovoVtemu=false") {
        fields.setWordInTopic(false);
    }

    fields.setWordsUntilStop(valueAfter(settings, 9, "SlovDoOstanov="));

    for (const auto& f : kFlagLines) {
        fields.setAdminsOnly(f.flag, settings.Get(f.line) == std::string(f.key) + "true");
    }
}

void StoreSettings(const OperatorSettings& fields, LineList& settings) {
    putText(settings, 0, "Kanal=", fields.channel());
    putText(settings, 1, "Interval=", fields.interval());
    putText(settings, 2, "Vladelec=", fields.ownerNick());
    putText(settings, 3, "!Sled=", fields.skipPenalty());
    putText(settings, 5, "Port=", fields.port());

    // BukvaOchko ("a point a letter") is true when the power rule is not chosen.
    putFlag(settings, 4, "BukvaOchko=", !fields.powerPoints());
    putFlag(settings, 6, "ZapretKusok=", fields.pieces() == Pieces::Forbidden);
    putFlag(settings, 7, "SlovoVtemu=", fields.wordInTopic());
    settings.Put(8, "IPVladelca=");

    putText(settings, 9, "SlovDoOstanov=", fields.wordsUntilStop());

    for (const auto& f : kFlagLines) {
        putFlag(settings, f.line, f.key, fields.adminsOnly(f.flag));
    }
}

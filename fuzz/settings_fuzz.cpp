// Any settings file: applying it copies text and never fails, and what the fields then hold
// is stored and applied back to the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/linelist.h"
#include "data/operator_settings.h"
#include "data/settings_file.h"

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool same(const PlainSettings& a, const PlainSettings& b) {
    return a.channelText == b.channelText && a.intervalText == b.intervalText &&
           a.ownerNickText == b.ownerNickText && a.skipPenaltyText == b.skipPenaltyText &&
           a.portText == b.portText && a.wordsUntilStopText == b.wordsUntilStopText &&
           a.power == b.power && a.pieceChoice == b.pieceChoice && a.topic == b.topic &&
           a.startAdmins == b.startAdmins && a.stopAdmins == b.stopAdmins &&
           a.statAdmins == b.statAdmins && a.sledAdmins == b.sledAdmins;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LineList file(bytes);
    PlainSettings fields;
    ApplySettings(file, fields);

    LineList stored = file;
    StoreSettings(fields, stored);
    require(stored.Count() == file.Count() ||
            (file.Count() < 14 && stored.Count() == file.Count() + 1));
    for (std::size_t i = 14; i < file.Count(); ++i) {
        require(stored.Get(i) == file.Get(i));  // lines after the fourteen stay as they are
    }
    if (file.Count() >= 14) {
        PlainSettings again;
        again.pieceChoice =
            fields.pieceChoice == Pieces::Neither ? Pieces::Allowed : Pieces::Neither;
        ApplySettings(stored, again);
        // Neither piece choice is stored as "ZapretKusok=false", which applies as "Разрешить".
        if (fields.pieceChoice == Pieces::Neither) {
            require(again.pieceChoice == Pieces::Allowed);
            again.pieceChoice = Pieces::Neither;
        }
        require(same(fields, again));
    }
    return 0;
}

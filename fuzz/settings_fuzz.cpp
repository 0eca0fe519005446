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

bool same(const OperatorSettings& a, const OperatorSettings& b) {
    for (const AdminFlag flag :
         {AdminFlag::Start, AdminFlag::Stop, AdminFlag::Stat, AdminFlag::Sled}) {
        if (a.adminsOnly(flag) != b.adminsOnly(flag)) {
            return false;
        }
    }
    return a.channel() == b.channel() && a.interval() == b.interval() &&
           a.ownerNick() == b.ownerNick() && a.skipPenalty() == b.skipPenalty() &&
           a.port() == b.port() && a.wordsUntilStop() == b.wordsUntilStop() &&
           a.powerPoints() == b.powerPoints() && a.pieces() == b.pieces() &&
           a.wordInTopic() == b.wordInTopic();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LineList file(bytes);
    PlainSettings fields;
    ApplySettings(file, fields);

    LineList stored = file;
    storeSettings(fields, stored);
    require(stored.Count() == file.Count() ||
            (file.Count() < 14 && stored.Count() == file.Count() + 1));
    for (std::size_t i = 14; i < file.Count(); ++i) {
        require(stored.Get(i) == file.Get(i));  // lines after the fourteen stay as they are
    }
    if (file.Count() >= 14) {
        PlainSettings again;
        again.setPieces(fields.pieces() == Pieces::Neither ? Pieces::Allowed : Pieces::Neither);
        ApplySettings(stored, again);
        // Neither piece choice is stored as "ZapretKusok=false", which applies as "Разрешить".
        if (fields.pieces() == Pieces::Neither) {
            require(again.pieces() == Pieces::Allowed);
            again.setPieces(Pieces::Neither);
        }
        require(same(fields, again));
    }
    return 0;
}

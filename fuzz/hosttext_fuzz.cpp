// Any text both ways between a network and the bot: what reaches the bot fits its fields,
// what reaches the network is whole UTF-8 without line ends, and pieces fit their budget.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/encoding.h"
#include "irc_checks.h"
#include "tools/hostcore/bot_packets.h"
#include "tools/hostcore/fold.h"
#include "tools/hostcore/host_text.h"
#include "tools/ircbridge/irc_text.h"

namespace {

bool control(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::size_t budget = in.ConsumeIntegralInRange<std::size_t>(0, 600);
    const std::string text = in.ConsumeRemainingBytesAsString();

    // Network to bot.
    const std::string nick = hostcore::cleanNick(hostcore::toBot(text, hostcore::kMaxNick));
    require(nick.size() <= hostcore::kMaxNick);
    for (const char c : nick) {
        require(!control(c));
    }
    for (const auto folding : {hostcore::Folding::Words, hostcore::Folding::Exact}) {
        const std::string folded = hostcore::foldText(hostcore::toBot(text, 10'000), folding);
        for (const char c : folded) {
            require(!control(c));
        }
        if (folding == hostcore::Folding::Words) {
            require(hostcore::foldText(folded, folding) ==
                    folded);  // folding twice changes nothing
        }
    }

    // Bot to network: the bot's bytes come back unchanged, but for the line ends.
    const std::string utf8 = hostcore::fromBot(text);
    require(utf8.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    const auto back = encoding::fromUtf8(utf8);
    require(back.has_value());
    std::string plain = text;
    for (char& c : plain) {
        if (c == '\r' || c == '\n' || c == '\0') {
            c = ' ';
        }
    }
    require(*back == plain);

    const std::string shown = bridge::ircShow(utf8);
    require(shown.find('\x01') == std::string::npos);
    require(encoding::fromUtf8(shown).has_value());

    // Pieces: within the budget, between characters, and nothing lost but the spaces cut at.
    const std::string_view cut = hostcore::cutUtf8(shown, budget);
    require(cut.size() <= budget && encoding::fromUtf8(cut).has_value());
    if (budget >= 4) {
        std::size_t total = 0;
        std::size_t count = 0;
        for (const std::string& piece : hostcore::splitText(shown, budget)) {
            require(!piece.empty() && piece.size() <= budget);
            require(encoding::fromUtf8(piece).has_value());
            total += piece.size();
            ++count;
        }
        require(total <= shown.size() && total + count >= shown.size());
    }
    return 0;
}

// Several datagrams and ticks through the whole game, over the recording fakes, with a game
// running and the score table saved to a folder of its own. A failure that ends a handler
// goes to the report in the program, so it ends only that datagram here; the table in memory
// must hold the lines its file holds after every one.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/linelist.h"
#include "data/operator_settings.h"
#include "data/phrases.h"
#include "fuzz_folder.h"
#include "game/commands.h"
#include "game/game.h"
#include "tests/support/fakes.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes outside printable ASCII as \xHH, line breaks kept, for the report of a finding.
std::string escaped(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\n' || (b >= 0x20 && b < 0x7F)) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

// The lines that are not blank, in byte order. A blank line is nobody's and sorts last, where
// it reads as the text's final line break: only its place in the text can change.
std::vector<std::string> sortedLines(const LineList& list) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        if (!list.Get(i).empty()) {
            lines.push_back(list.Get(i));
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

const std::string_view kCommands[] = {commands::kStart,     commands::kStop, commands::kSkip,
                                      commands::kStandings, commands::kHide, commands::kShow,
                                      commands::kCredits};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto scoresFile = fuzzFolder() / "scores.txt";
    std::filesystem::remove(scoresFile);

    LineList dictionary(cp(" инок кино лог кот ток сон нос \r\n вол лов "));
    LineList wordList(cp("кинолог\r\nколотун\r\n сонник \r\n"));
    LineList scores(in.ConsumeRandomLengthString(512));
    LineList phrases(
        cp("P0\r\nP1\r\nP2\r\nP3\r\nP4\r\nP5\r\nP6\r\nP7\r\nP8\r\nP9\r\nP10\r\n"
           "P11\r\nP12\r\n"));
    LineList admins(cp("Админ\r\n"));
    PlainSettings settings;
    settings.setWordsUntilStop("3");
    settings.setOwnerNick(cp("Хозяин"));
    const auto flags = in.ConsumeIntegral<std::uint8_t>();
    settings.setPieces(static_cast<Pieces>(flags % 3));
    settings.setPowerPoints((flags & 4) != 0);
    settings.setWordInTopic((flags & 8) != 0);
    settings.setAdminsOnly(AdminFlag::Start, (flags & 16) != 0);
    settings.setAdminsOnly(AdminFlag::Sled, (flags & 32) != 0);
    settings.setAdminsOnly(AdminFlag::Stat, (flags & 64) != 0);
    if (flags & 128) {
        settings.setSkipPenalty(in.ConsumeRandomLengthString(12));
    }
    FakeLink link;
    FakeRandom random;
    FakeTimer timer;
    FakeWindow window;
    FakeClock clock;
    FakeIgnoredSenders ignoredSenders;
    Game game({dictionary, wordList, scores, phrases, admins, scoresFile.string()},
              {settings, random, timer, window, clock, ignoredSenders});
    game.setLink(&link);
    game.state().UsedWords = " ";
    const auto guarded = [&](auto&& handler) {
        try {
            handler();
        } catch (const std::exception&) {
            // The report's part in the program; the game goes on with the next event.
        }
        // An ordering is kept in memory until the next save; the lines must agree.
        if (std::filesystem::exists(scoresFile) &&
            sortedLines(LineList(readFile(scoresFile))) != sortedLines(scores)) {
            std::fprintf(stderr, "scores.txt holds:\n%s\nthe table in memory:\n%s\n",
                         escaped(readFile(scoresFile)).c_str(), escaped(scores.Text()).c_str());
            std::abort();
        }
    };
    timer.onTick = [&] { guarded([&] { game.Timer1Timer(); }); };

    const std::string nicks[] = {cp("Аня"), cp("АНЯ"), cp("Админ"), cp("Хозяин"), "b", ""};
    const auto message = [&](std::string text) {
        const std::string& nick = nicks[in.ConsumeIntegralInRange<std::size_t>(0, 5)];
        return channelMessagePacket({nick, "10.0.0.1", settings.channel(), std::move(text)});
    };
    guarded([&] { game.DatReceived(message(std::string(commands::kStart)), "h", 1); });

    while (in.remaining_bytes() > 0) {
        std::string datagram;
        switch (in.ConsumeIntegralInRange(0, 4)) {
            case 0:
                datagram = in.ConsumeRandomLengthString(256);
                break;
            case 1:
                datagram = message(in.ConsumeRandomLengthString(32));
                break;
            case 2:
                datagram = message(std::string(kCommands[in.ConsumeIntegralInRange(0, 6)]));
                break;
            case 3:
                timer.advance(in.ConsumeIntegralInRange<std::uint64_t>(0, 200000));
                continue;
            default:
                random.next.push_back(in.ConsumeIntegral<std::uint8_t>());
                datagram =
                    message(in.ConsumeBool() ? AnnounceText(phrases, game.state().CurrentWord)
                                             : cp("инок"));
        }
        const bool fromHost = in.ConsumeIntegralInRange(0, 15) != 0;
        guarded([&] { game.DatReceived(datagram, fromHost ? "h" : "other", 1); });
    }
    return 0;
}

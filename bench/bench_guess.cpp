// Judging one guess must cost the same whatever the size of the dictionary.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "data/linelist.h"
#include "data/operator_settings.h"
#include "game/game.h"
#include "tests/support/fakes.h"

namespace {

std::string randomWord(std::mt19937& rng) {
    std::uniform_int_distribution<int> length(4, 10);
    std::uniform_int_distribution<int> letter(0xE0, 0xFF);  // а..я
    std::string word;
    for (int n = length(rng); n > 0; --n) {
        word += static_cast<char>(letter(rng));
    }
    return word;
}

void BM_JudgeGuess(benchmark::State& state) {
    std::mt19937 rng(42);
    std::string text;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        text += " " + randomWord(rng) + " \r\n";
    }
    text += cp(" инок \r\n");
    LineList dictionary(text);
    LineList wordList(cp("кинолог\r\n"));
    LineList scores;
    LineList phrases("P0\r\n");
    LineList admins;
    PlainSettings settings;
    settings.pieceChoice = Pieces::Forbidden;
    settings.wordsUntilStopText = "5";
    FakeLink link;
    FakeRandom random;
    FakeTimer timer;
    FakeWindow window;
    FakeClock clock;
    const auto scoresFile = std::filesystem::temp_directory_path() / "bench-guess-scores.txt";
    Game game({dictionary, wordList, scores, phrases, admins, scoresFile.string()},
              {settings, random, timer, window, clock});
    game.setLink(&link);
    game.state().UsedWords = " ";

    const std::string channel = settings.channel();
    game.DatReceived(ChannelMessagePacket({"p", "10.0.0.1", channel, cp("!старт")}), "h", 1);
    game.DatReceived(ChannelMessagePacket({"p", "10.0.0.1", channel, cp("инок")}), "h", 1);
    // One guess the dictionary lacks, one it holds but was already accepted: both are looked
    // up, neither touches the disk.
    const std::string guesses[] = {
        ChannelMessagePacket({"p", "10.0.0.1", channel, cp("гол")}),
        ChannelMessagePacket({"p", "10.0.0.1", channel, cp("инок")}),
    };
    std::size_t i = 0;
    for (auto _ : state) {
        game.DatReceived(guesses[i++ & 1], "h", 1);
    }
    benchmark::DoNotOptimize(link.packets.size());
    std::filesystem::remove(scoresFile);
}

}  // namespace

BENCHMARK(BM_JudgeGuess)->Arg(1000)->Arg(1000000)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();

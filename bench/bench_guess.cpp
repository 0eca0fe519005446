// Judging one guess must cost the same whatever the size of the dictionary.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "data/data_files.h"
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
    settings.setPieces(Pieces::Forbidden);
    settings.setWordsUntilStop("5");
    FakeLink link;
    FakeRandom random;
    FakeTimer timer;
    FakeWindow window;
    FakeClock clock;
    FakeIgnoredSenders ignoredSenders;
    const auto scoresFile = std::filesystem::temp_directory_path() / "bench-guess-scores.txt";
    Game game({dictionary, wordList, scores, phrases, admins, scoresFile.string()},
              {settings, random, timer, window, clock, ignoredSenders});
    game.setLink(&link);
    game.state().UsedWords = " ";

    const std::string channel = settings.channel();
    game.DatReceived(channelMessagePacket({"p", "10.0.0.1", channel, cp("!старт")}), "h", 1);
    game.DatReceived(channelMessagePacket({"p", "10.0.0.1", channel, cp("инок")}), "h", 1);
    // One guess the dictionary lacks, one it holds but was already accepted: both are looked
    // up, neither touches the disk.
    const std::string guesses[] = {
        channelMessagePacket({"p", "10.0.0.1", channel, cp("гол")}),
        channelMessagePacket({"p", "10.0.0.1", channel, cp("инок")}),
    };
    std::size_t i = 0;
    for (auto _ : state) {
        game.DatReceived(guesses[i++ & 1], "h", 1);
    }
    benchmark::DoNotOptimize(link.packets.size());
    std::filesystem::remove(scoresFile);
}

// ---- accepted guesses against score tables of many players, each compared with a bare
// write + fsync + rename of the same file in the same run.

namespace fs = std::filesystem;

fs::path freshFolder(const char* name) {
    std::random_device device;
    auto folder = fs::temp_directory_path() / (std::string(name) + std::to_string(device()));
    fs::create_directories(folder);
    return folder;
}

std::string nickOf(std::int64_t i) {
    std::string nick = std::to_string(i);
    nick.insert(nick.begin(), 'p');
    return nick;
}

// Players "pN" with scores spread so that an accepted guess moves its author up the table.
std::string scoreTable(std::int64_t players, bool sorted) {
    std::vector<std::int64_t> order(static_cast<std::size_t>(players));
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<std::int64_t>(i);
    }
    if (!sorted) {
        std::mt19937 rng(7);
        std::shuffle(order.begin(), order.end(), rng);
    }
    std::string text;
    for (const std::int64_t i : order) {
        text += std::to_string((players - i) * 3) + "=" + nickOf(i) + "\r\n";
    }
    return text;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One game with its own lists, over the fakes, its scores file in a folder of its own.
struct Table {
    explicit Table(const fs::path& scoresFile)
        : dictionary(cp(" инок кино лог ")),
          wordList(cp("кинолог\r\n")),
          phrases("P0\r\n"),
          game({dictionary, wordList, scores, phrases, admins, scoresFile.string()},
               {settings, random, timer, window, clock, ignoredSenders}) {
        settings.setPieces(Pieces::Allowed);
        settings.setWordsUntilStop("5");
        game.setLink(&link);
        game.state().UsedWords = " ";
        game.DatReceived(channelMessagePacket({"p", "10.0.0.1", settings.channel(), cp("!старт")}),
                         "h", 1);
    }
    void guess(const std::string& nick) {
        game.state().UsedWords = " ";
        game.DatReceived(channelMessagePacket({nick, "10.0.0.1", settings.channel(), guessText}),
                         "h", 1);
    }

    LineList dictionary;
    LineList wordList;
    LineList scores;
    LineList phrases;
    LineList admins;
    PlainSettings settings;
    FakeLink link;
    FakeRandom random;
    FakeTimer timer;
    FakeWindow window;
    FakeClock clock;
    FakeIgnoredSenders ignoredSenders;
    Game game;
    std::string guessText = cp("инок");
};

void BM_AcceptedGuess(benchmark::State& state) {
    const fs::path folder = freshFolder("bench-accepted-");
    const fs::path file = folder / data_files::kScores;
    writeFile(file, scoreTable(state.range(0), true));
    Table table(file);
    table.scores.Load(file.string());
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::int64_t> player(0, state.range(0) - 1);
    const std::size_t before = table.link.packets.size();
    for (auto _ : state) {
        table.guess(nickOf(player(rng)));
    }
    if (table.link.packets.size() - before != static_cast<std::size_t>(state.iterations())) {
        state.SkipWithError("a guess was not accepted");
    }
    fs::remove_all(folder);
}

// Start-up loads the table and, while nobody waits, indexes it and works out its order, which
// the first guess's Sort then applies (range 1 = 1); range 1 = 0 leaves all of it to the first
// guess, as a table changed under a running bot would.
void BM_FirstGuessAfterLoad(benchmark::State& state) {
    const fs::path folder = freshFolder("bench-first-");
    const fs::path file = folder / data_files::kScores;
    const std::string unsorted = scoreTable(state.range(0), false);
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(file, unsorted);
        auto table = std::make_unique<Table>(file);
        table->scores.Load(file.string());
        if (state.range(1) != 0) {
            table->game.scores().prepare();
        }
        const std::size_t before = table->link.packets.size();
        state.ResumeTiming();
        table->guess(nickOf(state.range(0) / 2));
        state.PauseTiming();
        if (table->link.packets.size() != before + 1) {
            state.SkipWithError("the guess was not accepted");
        }
        table.reset();
        state.ResumeTiming();
    }
    fs::remove_all(folder);
}

// What start-up spends on that: loading the unsorted table, indexing it and working out its
// order.
void BM_LoadAndPrepare(benchmark::State& state) {
    const fs::path folder = freshFolder("bench-load-");
    const fs::path file = folder / data_files::kScores;
    writeFile(file, scoreTable(state.range(0), false));
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<Table>(file);
        state.ResumeTiming();
        table->scores.Load(file.string());
        table->game.scores().prepare();
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    fs::remove_all(folder);
}

// The floor any save stands on: the same bytes written to a temporary file, synced and
// renamed over the old one.
void BM_BareSave(benchmark::State& state) {
    const fs::path folder = freshFolder("bench-bare-");
    const fs::path file = folder / data_files::kScores;
    const std::string bytes = scoreTable(state.range(0), true);
    writeFile(file, bytes);
    const std::string temp = (folder / data_files::kScores).string() + ".new";
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 ||
            ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), file.c_str()) != 0) {
            state.SkipWithError("the bare save failed");
            break;
        }
    }
    fs::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_BareSave)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AcceptedGuess)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstGuessAfterLoad)
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_LoadAndPrepare)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JudgeGuess)->Arg(1000)->Arg(1000000)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();

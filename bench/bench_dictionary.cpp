// Indexing the dictionary is most of a large start-up: its cost a word, and a lookup's.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "data/linelist.h"
#include "game/dictionary.h"

namespace {

LineList randomDictionary(std::int64_t words) {
    // A fixed seed, so every run and both benchmarks build the same words.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> length(3, 12);
    std::uniform_int_distribution<int> letter(0xE0, 0xFF);  // а..я
    std::string text;
    for (std::int64_t i = 0; i < words; ++i) {
        text += ' ';
        for (int n = length(rng); n > 0; --n) {
            text += static_cast<char>(letter(rng));
        }
        text += " \r\n";
    }
    return LineList(text);
}

void BM_IndexDictionary(benchmark::State& state) {
    const LineList list = randomDictionary(state.range(0));
    for (auto _ : state) {
        // Built and prepared inside the loop, so each iteration pays for indexing the whole list,
        // while the text and the LineList are made once outside it.
        const Dictionary dictionary(list);
        dictionary.prepare();
        benchmark::DoNotOptimize(&dictionary);
    }
    // Items are words, so the report is a rate of words indexed rather than of dictionaries.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexDictionary)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LookUpWord(benchmark::State& state) {
    const LineList list = randomDictionary(state.range(0));
    const Dictionary dictionary(list);
    // Prepared once before the loop, so only contains is timed.
    dictionary.prepare();
    const std::string absent = "\xEA\xEE\xF2\xEE\xF4\xE5\xE9";
    for (auto _ : state) {
        benchmark::DoNotOptimize(dictionary.contains(absent));
    }
}
// No unit is given, so lookups are reported in Google Benchmark's default nanoseconds.
BENCHMARK(BM_LookUpWord)->Arg(50000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();

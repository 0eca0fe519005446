/*
 * Checks the game's word timer on the fixture's fake clock: the first timer word 50 s after a
 * start, then one every interval setting. It also covers zero and negative intervals, the idle
 * stop after a set number of words, and ticks that fail on unreadable settings. SetUp gives a
 * three-word list and a stop count of 100, so idle stops do not cut the interval tests short.
 * wordTimes jumps from due tick to due tick and keeps the times at which an announcement starting
 * with "P11" went out.
 */
#include <gtest/gtest.h>

#include "data/intconv.h"
#include "game_fixture.h"

namespace {

class TimerTest : public GameTest {
protected:
    void SetUp() override {
        wordList.SetText("one\r\ntwo\r\nthree\r\n");
        settings.setWordsUntilStop("100");
    }
    /// The time of every timer word given while the clock moves on by ms.
    std::vector<std::uint64_t> wordTimes(std::uint64_t ms) {
        std::vector<std::uint64_t> times;
        const std::uint64_t end = timer.now() + ms;
        // Each step goes exactly to the due time, so every recorded time is a tick time; the clock
        // is finally brought to the end of the span.
        while (timer.armed() && timer.due() <= end) {
            timer.advance(timer.due() - timer.now());
            for (const auto& s : sent()) {
                if (s.text.rfind("P11", 0) == 0) {
                    times.push_back(timer.now());
                }
            }
        }
        timer.advance(end - timer.now());
        return times;
    }
};

TEST_F(TimerTest, FirstWordAfterFiftySecondsThenEveryInterval) {
    settings.setInterval("30");
    EXPECT_FALSE(timer.isOn()) << "off until the first start";
    post("a", cp("!старт"));
    // With a 30 s interval, the words come at 50000, 80000 and 110000 within 120000 ms.
    EXPECT_EQ(wordTimes(120000), (std::vector<std::uint64_t>{50000, 80000, 110000}));

    post("a", cp("!стоп"));
    timer.advance(5000);  // now 125000; the phase runs on: ticks at 140000, 170000
    post("a", cp("!старт"));
    sent();
    EXPECT_EQ(wordTimes(30000), (std::vector<std::uint64_t>{140000}));
}

// After a stop, ticks only read the interval into the period and send nothing.
TEST_F(TimerTest, TicksWithoutAGameOnlySetThePeriod) {
    post("a", cp("!старт"));
    post("a", cp("!стоп"));
    sent();
    settings.setInterval("7");
    timer.advance(50000);
    EXPECT_EQ(timer.period(), 7000u);
    EXPECT_TRUE(sent().empty());
}

// With "0", the tick due at 50000 still gives a word, then the timer stays off even after the
// interval changes and a skip is sent.
TEST_F(TimerTest, ZeroIntervalStopsTheTimerForTheRun) {
    settings.setInterval("0");
    post("a", cp("!старт"));
    EXPECT_EQ(wordTimes(50000), (std::vector<std::uint64_t>{50000})) << "the due tick still works";
    settings.setInterval("10");
    post("a", cp("!старт"));  // refused, but a start would switch on: nothing changes
    post("a", cp("!след"));
    sent();
    EXPECT_TRUE(wordTimes(1000000).empty());
}

// "-1" gives -1000 ms, read as unsigned 32-bit: 4294967296 - 1000 = 4294966296 ms, far beyond the
// week checked.
TEST_F(TimerTest, NegativeIntervalMeansWeeks) {
    settings.setInterval("-1");
    post("a", cp("!старт"));
    timer.advance(50000);
    EXPECT_EQ(timer.period(), 4294966296u);
    EXPECT_TRUE(wordTimes(7ull * 24 * 3600 * 1000).empty());
}

// Each idle tick adds one to IdleWords. The tick after the third word sends the stop and resets
// the count, and with "0" the very first tick stops the game.
TEST_F(TimerTest, IdleGameStopsAfterTheSetNumberOfWords) {
    settings.setWordsUntilStop("3");
    post("a", cp("!старт"));
    sent();
    for (int i = 1; i <= 3; ++i) {
        timer.advance(50000);
        ASSERT_EQ(sent().size(), 1u);
        EXPECT_EQ(game->state().IdleWords, i);
    }
    timer.advance(50000);
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, "P14")}));
    EXPECT_FALSE(game->state().GameRunning);
    EXPECT_EQ(game->state().IdleWords, 0);

    settings.setWordsUntilStop("0");
    post("a", cp("!старт"));
    sent();
    timer.advance(50000);
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, "P14")}));
}

// A non-numeric interval throws before anything is sent. An empty stop count throws only after the
// period has been set, and the game keeps running.
TEST_F(TimerTest, TickFailures) {
    post("a", cp("!старт"));
    sent();
    settings.setInterval("soon");
    EXPECT_THROW(game->Timer1Timer(), ConversionError);
    EXPECT_TRUE(sent().empty());

    settings.setInterval("20");
    settings.setWordsUntilStop("");
    try {
        game->Timer1Timer();
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'' is not a valid integer value");
    }
    EXPECT_EQ(timer.period(), 20000u) << "the period was set before the failure";
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(game->state().GameRunning);
}

// With an empty word list, the announcement and the topic carry an empty word, UsedWords goes back
// to " ", and NextWord does not seed the random generator again.
TEST_F(TimerTest, NextWordAnnouncesAndSetsTheTopic) {
    settings.setWordInTopic(true);
    wordList.SetText("");
    post("a", cp("!старт"));
    sent();
    game->state().UsedWords = " x ";
    game->NextWord();
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, "P11 [url][/url]"), topic(channel, "P12 ")}));
    EXPECT_EQ(game->state().UsedWords, " ");
    EXPECT_EQ(random.seeds, 1) << "only a start seeds the generator";
}

}  // namespace

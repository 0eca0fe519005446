/*
 * Drives the game through the GameTest fixture with chat commands, then checks what it sent, its
 * state, the fake timer and the saved scores. Each test starts from a two-word list. The fake
 * random's next value picks the word: 1 gives «паровоз», and without it the start gives «кинолог».
 * The tests cover start, stop, skip and its penalty, admin-only limits, and failures that must
 * leave messages, scores and the word as they were.
 */
#include <gtest/gtest.h>

#include "data/intconv.h"
#include "data/linelist.h"
#include "game_fixture.h"

namespace {

class ControlTest : public GameTest {
protected:
    void SetUp() override { wordList.SetText(cp("кинолог\r\nпаровоз\r\n")); }
};

TEST_F(ControlTest, StartAnnouncesTheWordAndTopic) {
    settings.setWordInTopic(true);
    // Index 1 of the two words; the draws recorded below show one seeding and one draw over a
    // count of 2.
    random.next = {1};
    post(cp("Петя"), cp("!старт"));
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, cp("ПетяP13")),
                                         say(channel, "P2[url]" + cp("паровоз") + "[/url]"),
                                         topic(channel, "P2 " + cp("паровоз"))}));
    EXPECT_TRUE(game->state().GameRunning);
    EXPECT_EQ(game->state().CurrentWord, cp("паровоз"));
    // A start resets the used-word list to a single space, the empty form that later guesses are
    // added to.
    EXPECT_EQ(game->state().UsedWords, " ");
    EXPECT_TRUE(timer.isOn());
    EXPECT_EQ(random.seeds, 1);
    EXPECT_EQ(random.counts, (std::vector<std::size_t>{2}));
}

TEST_F(ControlTest, RefusalsComeBeforeTheAccessRule) {
    settings.setAdminsOnly(AdminFlag::Start, true);
    settings.setAdminsOnly(AdminFlag::Stop, true);
    // No game runs, so the stop is refused with P1 before the admin-only rule could answer P7.
    post("x", cp("!стоп"));
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, "P1")}));
    post("x", cp("!старт"));
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, "P7")}));
    EXPECT_FALSE(game->state().GameRunning);
    EXPECT_FALSE(timer.isOn()) << "a refused start leaves the timer off";

    admins.SetText("boss\r\n");
    post("boss", cp("!старт"));
    sent();
    post("x", cp("!старт"));
    // The game already runs, so a non-admin's start gets P0 rather than the access refusal.
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, "P0")}));
    EXPECT_EQ(game->state().CurrentWord, cp("кинолог"));
    post("x", cp("!стоп"));
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, "P7")}));
    EXPECT_TRUE(game->state().GameRunning);
}

TEST_F(ControlTest, StopEndsGuessing) {
    dictionary.SetText(cp(" инок "));
    post("a", cp("!старт"));
    post(cp("Петя"), cp("!стоп"));
    EXPECT_EQ(sent().back(), say(channel, cp("ПетяP6")));
    post(cp("Петя"), cp("инок"));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(game->state().CurrentWord, cp("кинолог"));
}

TEST_F(ControlTest, SkipChargesAndGivesTheNextWord) {
    post("a", cp("!старт"));
    sent();
    // The skip comes 20000 ms in, so the due time after it is 20000 + 50000 = 70000.
    timer.advance(20000);
    // Seeded so the test can see the skip clear the used words for the new word.
    game->state().UsedWords = cp(" инок ");
    random.next = {1};
    post(cp("Петя"), cp("!след"));
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, cp("Петя -10P10")),
                                         say(channel, "P11 [url]" + cp("паровоз") + "[/url]")}));
    EXPECT_EQ(savedScores(), cp("-10=Петя\r\n"));
    EXPECT_EQ(game->state().UsedWords, " ");
    EXPECT_EQ(timer.due(), 70000u) << "the next word comes one full period after the skip";

    // The penalty text goes into the message exactly as written, while the score file gets the
    // parsed value.
    settings.setSkipPenalty(" +5");
    post(cp("петя"), cp("!след"));
    EXPECT_EQ(sent()[0], say(channel, cp("петя  +5P10"))) << "the field's text, unchanged";
    EXPECT_EQ(savedScores(), cp("-5=петя\r\n"));
}

TEST_F(ControlTest, SkipOnlyInARunningGameAndChannel) {
    post("a", cp("!след"));
    post("a", cp("!старт"));
    sent();
    post("a", cp("!след"), "other");
    EXPECT_TRUE(sent().empty());
    settings.setAdminsOnly(AdminFlag::Sled, true);
    post("a", cp("!след"));
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, "P7")}));
}

TEST_F(ControlTest, SkipFailuresStopBeforeTheMessage) {
    post("a", cp("!старт"));
    sent();
    // An unparsable penalty throws ConversionError before any message is sent or any score
    // changes.
    settings.setSkipPenalty("ten");
    EXPECT_THROW(post("a", cp("!след")), ConversionError);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(scores.Text(), "");

    settings.setSkipPenalty("-10");
    // With the file blocked, the save throws FileError and the table in memory is restored, so the
    // word stays the same.
    blockScoresFile();
    EXPECT_THROW(post("a", cp("!след")), FileError);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(scores.Text(), "") << "the table in memory is put back as the file has it";
    EXPECT_EQ(game->state().CurrentWord, cp("кинолог"));
}

TEST_F(ControlTest, RestartGivesAFreshWordList) {
    // Under Pieces::Forbidden, "инок" is still accepted because it is not a substring of кинолог.
    dictionary.SetText(cp(" инок "));
    settings.setPieces(Pieces::Forbidden);
    post("a", cp("!старт"));
    post("a", cp("инок"));
    post("a", cp("!стоп"));
    post("a", cp("!старт"));
    sent();
    EXPECT_EQ(game->state().UsedWords, " ");
    // The restart clears the used words, so the same guess scores again and gets one reply.
    post("a", cp("инок"));
    EXPECT_EQ(sent().size(), 1u);
}

}  // namespace

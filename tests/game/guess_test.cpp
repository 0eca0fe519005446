/*
 * Checks how guesses are judged. FitsLetters and Power are tested as plain functions, then
 * GuessTest plays guesses through the GameTest fixture with a four-word spaced dictionary. judge
 * expects a single reply that begins with the nick and phrase P3, parses the points after that
 * prefix, and returns -1 when nothing was sent. The cases cover pieces of the word, case, repeated
 * guesses, the letter rule, idle counting, nicks that cannot be scored, and score files that
 * cannot be saved or were read short.
 */
#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "game/guess.h"
#include "game_fixture.h"

namespace {

// Each byte of the guess may occur at most as often as in the word. "оолг" fits because о occurs
// twice, and "ооолг" needs three. "КИНО" fails because uppercase bytes differ from lowercase ones.
// The word itself fails, but " кинолог " differs from "кинолог" by its spaces, so "кинолог" fits
// it.
TEST(FitsLetters, ComparesByteCounts) {
    struct Case {
        const char* word;
        const char* guess;
        bool fits;
    } const cases[] = {
        {"кинолог", "инок", true},      {"кинолог", "лог", true},   {"кинолог", "колонии", false},
        {"кинолог", "кинологи", false}, {"кинолог", "КИНО", false}, {"кинолог", "кинолог", false},
        {"кинолог", "", true},          {"кинолог", "оолг", true},  {"кинолог", "ооолг", false},
        {" кинолог ", "кинолог", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " / " + c.guess);
        EXPECT_EQ(FitsLetters(cp(c.word), cp(c.guess)), c.fits);
    }
}

// A zero or negative exponent gives 1, and results from 2^31 up are held at INT_MAX. pointsFor(n,
// true) is 2^(n-3), so 6 letters give 8; with false the points are the length, 6.
TEST(Power, DoublesAndHoldsAtTheLimit) {
    EXPECT_EQ(Power(2, 0), 1);
    EXPECT_EQ(Power(2, -3), 1);
    EXPECT_EQ(Power(2, 1), 2);
    EXPECT_EQ(Power(2, 30), 1 << 30);
    EXPECT_EQ(Power(2, 31), INT_MAX);
    EXPECT_EQ(Power(2, 37), INT_MAX) << "a 40-letter word";
    EXPECT_EQ(Power(-1, 3), -1);
    EXPECT_EQ(pointsFor(3, true), 1);
    EXPECT_EQ(pointsFor(6, true), 8);
    EXPECT_EQ(pointsFor(6, false), 6);
}

class GuessTest : public GameTest {
protected:
    void SetUp() override {
        dictionary.SetText(cp(" кино \r\n инок \r\n лог \r\n кинолог \r\n"));
        settings.setPieces(Pieces::Forbidden);
    }
    /// The points announced for a guess, or -1 when there was no answer.
    int judge(const char* guess) {
        post(cp("Петя"), cp(guess));
        const auto out = sent();
        if (out.empty()) {
            return -1;
        }
        EXPECT_EQ(out.size(), 1u);
        const std::string prefix = cp("Петя") + "P3";
        EXPECT_EQ(out[0].text.rfind(prefix, 0), 0u) << out[0];
        // stoi reads the leading digits and stops at the "!", so "2! Петя всего ..." gives 2.
        return std::stoi(out[0].text.substr(prefix.size()));
    }
};

// Each case runs under both settings. A stop between the two restarts resets the used words, so
// the second judging is not refused as a repeat. "кино" is a substring of кинолог, so only Allowed
// accepts it. "лог" scores 2^0 = 1.
TEST_F(GuessTest, PiecesForbiddenAndAllowed) {
    struct Case {
        const char* guess;
        int forbidden;
        int allowed;
    } const cases[] = {
        {"инок", 2, 2},      {"кино", -1, 2},      {"лог", -1, 1},
        {"колонии", -1, -1}, {"кинологи", -1, -1}, {"КИНО", -1, -1},
        {"ок", -1, -1},      {"кинолог", -1, -1},  {"кол", -1, -1} /* not in the dictionary */,
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guess);
        settings.setPieces(Pieces::Forbidden);
        startWith(cp("кинолог"));
        EXPECT_EQ(judge(c.guess), c.forbidden);
        post("s", cp("!стоп"));
        settings.setPieces(Pieces::Allowed);
        startWith(cp("кинолог"));
        EXPECT_EQ(judge(c.guess), c.allowed);
        post("s", cp("!стоп"));
        sent();
    }
}

TEST_F(GuessTest, TheWholeMessageForAnAcceptedGuess) {
    // Петя already has 1, and инок adds 2^(4-3) = 2, so the total is 3; Аня's line stays first in
    // the saved file.
    scores.SetText(cp("10=Аня\r\n1=Петя\r\n"));
    startWith(cp("кинолог"));
    post(cp("Петя"), cp("инок"));
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, cp("ПетяP32! Петя всего 3P42P5"))}));
    EXPECT_EQ(game->state().UsedWords, cp(" инок "));
    EXPECT_EQ(savedScores(), cp("10=Аня\r\n3=Петя\r\n"));
    EXPECT_EQ(judge("ИНОК"), -1) << "fails the letter test";
    EXPECT_EQ(judge("инок"), -1) << "already accepted for this word";
}

TEST_F(GuessTest, UsedWordsIgnoreCase) {
    dictionary.SetText(cp(" Кино \r\n"));
    settings.setPieces(Pieces::Allowed);
    startWith(cp("Кинолог"));
    // The used list holds the word in uppercase, and "Кино" is still refused, so the used-word
    // check ignores case.
    game->state().UsedWords = cp(" КИНО ");
    EXPECT_EQ(judge("Кино"), -1);
}

TEST_F(GuessTest, LetterRuleAndNeitherChoice) {
    // With power points off, points equal the length, so инок gives 4.
    settings.setPowerPoints(false);
    startWith(cp("кинолог"));
    EXPECT_EQ(judge("инок"), 4);
    settings.setPieces(Pieces::Neither);
    EXPECT_EQ(judge("лог"), -1);
}

TEST_F(GuessTest, SpacedWordAndBareDictionary) {
    settings.setPieces(Pieces::Allowed);
    startWith(cp(" кинолог "));
    EXPECT_EQ(judge("кинолог"), -1) << "the word itself, between its spaces";

    // Without spaces at the line edges, only the middle word has a space on each side, so only
    // "инок" is found in the dictionary.
    dictionary.SetText(cp("кино инок лог"));
    startWith(cp("кинолог"));
    EXPECT_EQ(judge("инок"), 2);
    EXPECT_EQ(judge("кино"), -1);
    EXPECT_EQ(judge("лог"), -1);
}

TEST_F(GuessTest, AGuessIsPlayEvenWhenRejected) {
    startWith(cp("кинолог"));
    // 50000 ms without play counts one idle word; the rejected "гол" still resets the count to 0.
    timer.advance(50000);
    ASSERT_EQ(game->state().IdleWords, 1);
    game->state().BotAddress = "10.0.0.7";  // so the intake itself does not count it
    post(cp("Петя"), cp("гол"));
    EXPECT_EQ(game->state().IdleWords, 0);
}

TEST_F(GuessTest, NicksThatCannotBeScoredNeverGuess) {
    startWith(cp("кинолог"));
    // A nick with a line break, a zero byte or 257 bytes could not be kept as one score line, so
    // its guesses and skips are ignored and leave the scores and used words unchanged.
    for (const std::string& nick : {std::string("a\r\n999=x"), std::string("a\nb"),
                                    std::string("a\0b", 3), std::string(257, 'n')}) {
        post(nick, cp("инок"));
        EXPECT_TRUE(sent().empty());
        post(nick, cp("!след"));
        EXPECT_TRUE(sent().empty());
    }
    EXPECT_EQ(scores.Text(), "");
    EXPECT_EQ(game->state().UsedWords, " ");
    EXPECT_EQ(judge("инок"), 2) << "the guess is still free for a sound nick";
}

TEST_F(GuessTest, AMalformedLineNoLongerSilencesGuesses) {
    // The line without "=" is kept as it is, and Петя goes from 12 to 14.
    scores.SetText(cp("12=Петя\r\nБоб\r\n"));
    startWith(cp("кинолог"));
    EXPECT_EQ(judge("инок"), 2);
    EXPECT_EQ(savedScores(), cp("14=Петя\r\nБоб\r\n"));
}

TEST_F(GuessTest, FailedSaveLeavesTheGuessOpen) {
    startWith(cp("кинолог"));
    blockScoresFile();
    // The failed save throws FileError before any reply, and "инок" is not marked as used, so it
    // can still be guessed.
    EXPECT_THROW(post(cp("Петя"), cp("инок")), FileError);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(game->state().UsedWords, " ");
}

// A table read only up to a zero byte would lose every player after it at the next save:
// no guess may score until the file is mended, and each one is a failed save that changes
// nothing.
TEST_F(GuessTest, AScoreTableReadShortScoresNothing) {
    const std::string file = cp("3=Петя\r\n") + std::string(1, '\0') + cp("9=Аня\r\n");
    {
        std::ofstream out(scoresFile(), std::ios::binary);
        out << file;
    }
    // Load leaves only the part before the zero byte in memory, "3=Петя\r\n", as checked below.
    scores.Load(scoresFile());
    startWith(cp("кинолог"));
    // Two attempts show that the first failure changes nothing that would let the second one save.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            post(cp("Петя"), cp("инок"));
            ADD_FAILURE() << "the guess was saved";
        } catch (const FileError& e) {
            // rfind at position 0 checks that the message begins with this text followed by the
            // file path.
            EXPECT_EQ(std::string(e.what()).rfind("Not saving file \"" + scoresFile() + "\"", 0),
                      0u)
                << e.what();
        }
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(scores.Text(), cp("3=Петя\r\n"));
        EXPECT_EQ(savedScores(), file);
    }
}

}  // namespace

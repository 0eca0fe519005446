/*
 * Plays one game through every packet it sends and checks the final saved table: a start, scored
 * guesses, a skip, the standings and timer words until the idle stop after two unanswered words.
 */
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {

// A whole game as players see it: every packet the bot sends, in order, and the saved table.
TEST_F(GameTest, AGameFromStartToIdleStop) {
    dictionary.SetText(cp(" кино \r\n инок \r\n лог \r\n рот \r\n тор \r\n"));
    wordList.SetText(cp("кинолог\r\nпаровоз\r\nворота\r\n"));
    phrases.SetText(
        cp("Игра уже идёт\r\nИгра не идёт\r\nСлово: \r\n, за слово \r\n. Место: \r\n.\r\n"
           " остановил игру\r\nНет прав\r\nДесятка лучших:\r\n очк.\r\n за пропуск\r\n"
           "Новое слово:\r\nСлово\r\n начал игру\r\nНикто не играет, стоп\r\n"));
    settings.setPieces(Pieces::Forbidden);
    settings.setWordInTopic(true);
    settings.setInterval("30");
    settings.setWordsUntilStop("2");
    // The first three random picks choose кинолог, then ворота after the skip, then паровоз.
    random.next = {0, 2, 1};

    post(cp("Петя"), cp("!старт"));
    post(cp("Аня"), cp("инок"));
    post(cp("Петя"), cp("кино"));
    settings.setPieces(Pieces::Allowed);
    // Repeats of words already scored in this round send nothing; the expected list has no line
    // for them.
    post(cp("Петя"), cp("кино"));
    post(cp("Аня"), cp("инок"));
    // The skip costs 10, so Аня goes from 2 to -8, and a new word follows.
    post(cp("Аня"), cp("!след"));
    post(cp("Петя"), cp("тор"));
    post(cp("Петя"), cp("!стат"));
    // Timer words come at 50000 and 80000 ms, and at 110000 the second idle word is past the limit
    // of 2, so the game stops.
    timer.advance(50000 + 30000 + 30000);

    const std::vector<Sent> want{
        say(channel, cp("Петя начал игру")),
        say(channel, cp("Слово: [url]кинолог[/url]")),
        topic(channel, cp("Слово:  кинолог")),
        say(channel, cp("Аня, за слово 2! Аня всего 2. Место: 1.")),
        say(channel, cp("Петя, за слово 2! Петя всего 2. Место: 1.")),
        say(channel, cp("Аня -10 за пропуск")),
        say(channel, cp("Новое слово: [url]ворота[/url]")),
        topic(channel, cp("Слово ворота")),
        say(channel, cp("Петя, за слово 1! Петя всего 3. Место: 1.")),
        say(channel, cp("Петя>       3 очк.")),
        say(channel, cp("Аня>        -8 очк.")),
        say(channel, cp("Новое слово: [url]паровоз[/url]")),
        topic(channel, cp("Слово паровоз")),
        say(channel, cp("Новое слово: [url]кинолог[/url]")),
        topic(channel, cp("Слово кинолог")),
        say(channel, cp("Никто не играет, стоп")),
    };
    EXPECT_EQ(sent(), want);
    EXPECT_FALSE(game->state().GameRunning);
    // The saved table is sorted, Петя first with 3 and Аня with -8.
    EXPECT_EQ(savedScores(), cp("3=Петя\r\n-8=Аня\r\n"));
}

}  // namespace

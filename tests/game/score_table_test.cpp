#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "game/score_table.h"
#include "game_fixture.h"

namespace {

using ScoreTableTest = GameTest;

struct WriCase {
    const char* name;
    const char* before;
    const char* nick;
    std::int32_t points;
    const char* after;
};

TEST_F(ScoreTableTest, WriFindsThePlayerByNameIgnoringCase) {
    const WriCase cases[] = {
        {"first line of an empty table", "", "Боб", 4, "4=Боб\r\n"},
        {"the line takes the nick as given", "4=Боб", "боб", 2, "6=боб"},
        {"a longer nick is another player", "5=Ваня", "Аня", 1, "5=Ваня\r\n1=Аня"},
        {"score digits are no name", "12=Петя", "2", 5, "12=Петя\r\n5=2"},
        {"the first of equal names from the top", "3=Боб\r\n7=БОБ\r\n", "боб", 1,
         "4=боб\r\n7=БОБ\r\n"},
        {"a malformed line is nobody's", "Боб\r\nx=Боб\r\n", "Боб", 2, "Боб\r\nx=Боб\r\n2=Боб\r\n"},
        {"a blank line is malformed and stays", "\r\n", "Боб", 3, "\r\n3=Боб\r\n"},
        {"negative points", "5=Боб", "Боб", -10, "-5=Боб"},
        {"totals hold at the top", "2147483000=Боб", "Боб", 1000, "2147483647=Боб"},
        {"and at the bottom", "-2147483000=Боб", "Боб", -1000, "-2147483648=Боб"},
        {"an empty nick is a name too", "5=", "", 1, "6="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scores.SetText(cp(c.before));
        game->scores().Wri(cp(c.nick), c.points);
        EXPECT_EQ(encoding::toUtf8(scores.Text()), c.after);
        EXPECT_EQ(encoding::toUtf8(savedScores()), c.after);
    }
}

TEST_F(ScoreTableTest, ScoreAndPlace) {
    scores.SetText(cp("12=Петя\r\nмусор\r\n7=Аня\r\n7=Боб\r\n3=Константин\r\n"));
    ScoreTable& t = game->scores();
    EXPECT_EQ(t.ScoreOf(cp("аня")), 7);
    EXPECT_EQ(t.ScoreOf(cp("Нет")), 0);
    EXPECT_EQ(t.ScoreOf(cp("мусор")), 0);
    EXPECT_EQ(t.PlaceOf(cp("Петя")), 0u);
    EXPECT_EQ(t.PlaceOf(cp("Боб")), 1u) << "equal scores share a place";
    EXPECT_EQ(t.PlaceOf(cp("Аня")), 1u);
    EXPECT_EQ(t.PlaceOf(cp("Константин")), 3u);
}

TEST_F(ScoreTableTest, SortOrdersTheWholeTableAndSinksMalformedLines) {
    scores.SetText(cp("1=А\r\nплохо\r\n2=Б\r\n3=В\r\n2=Г\r\n\r\nx=Д\r\n5=Е"));
    game->scores().Sort();
    EXPECT_EQ(encoding::toUtf8(scores.Text()),
              "5=Е\r\n3=В\r\n2=Б\r\n2=Г\r\n1=А\r\nплохо\r\n\r\nx=Д");
    EXPECT_EQ(savedScores(), "") << "sorting alone saves nothing";
}

TEST_F(ScoreTableTest, NicksThatCannotBeOneLineAreRefused) {
    EXPECT_TRUE(ScoreTable::acceptsNick(std::string(256, 'a')));
    EXPECT_FALSE(ScoreTable::acceptsNick(std::string(257, 'a')));
    EXPECT_FALSE(ScoreTable::acceptsNick("a\rb"));
    EXPECT_FALSE(ScoreTable::acceptsNick("a\nb"));
    EXPECT_FALSE(ScoreTable::acceptsNick(std::string("a\0b", 3)));
}

TEST_F(ScoreTableTest, FailedSaveKeepsTheChangeInMemory) {
    blockScoresFile();
    EXPECT_THROW(game->scores().Wri("Bob", 3), FileError);
    EXPECT_EQ(scores.Text(), "3=Bob\r\n");
}

// ---- standings

using StandingsTest = GameTest;

std::vector<Sent> entries(const std::string& channel, std::initializer_list<const char*> lines) {
    std::vector<Sent> out;
    for (const char* line : lines) {
        out.push_back(say(channel, cp(line)));
    }
    return out;
}

TEST_F(StandingsTest, EntriesAreOrderedAndPadded) {
    scores.SetText(cp("7=Аня\r\n12=Петя\r\n3=Константин\r\n"));
    post("x", cp("!стат"));
    EXPECT_EQ(sent(), entries(channel, {"Петя>       12P9", "Аня>        7P9", "Константин> 3P9"}));
}

TEST_F(StandingsTest, EachLineShowsItsOwnScore) {
    scores.SetText(cp("10=Ваня\r\n5=Аня"));
    post("x", cp("!стат"));
    EXPECT_EQ(sent(), entries(channel, {"Ваня>       10P9", "Аня>        5P9"}));
}

TEST_F(StandingsTest, MalformedLinesAreLeftOut) {
    scores.SetText(cp("12=Петя\r\nБоб-ОченьДлинноеИмя\r\n\r\n"));
    post("x", cp("!стат"));
    EXPECT_EQ(sent(), entries(channel, {"Петя>       12P9"}));
}

TEST_F(StandingsTest, MoreThanTenShowsTheTopTenUnpadded) {
    std::string table;
    for (int i = 1; i <= 11; ++i) {
        table += std::to_string(i) + "=n" + std::to_string(i) + "\r\n";
    }
    scores.SetText(table + "junk\r\n");
    post("x", cp("!стат"));
    std::vector<Sent> want{say(channel, "P8")};
    for (int i = 11; i >= 2; --i) {
        want.push_back(say(channel, "n" + std::to_string(i) + "> " + std::to_string(i) + "P9"));
    }
    EXPECT_EQ(sent(), want);
}

TEST_F(StandingsTest, TenLinesOrEmptyTable) {
    post("x", cp("!стат"));
    EXPECT_TRUE(sent().empty());
    std::string table;
    for (int i = 1; i <= 10; ++i) {
        table += std::to_string(i) + "=n\r\n";
    }
    scores.SetText(table);
    post("x", cp("!стат"));
    const auto out = sent();
    ASSERT_EQ(out.size(), 10u);
    EXPECT_EQ(out[0].text, "n>       10P9");
}

TEST_F(StandingsTest, AdminsOnlyAndChannel) {
    scores.SetText("1=a\r\n");
    post("x", cp("!стат"), "other");
    EXPECT_TRUE(sent().empty());
    settings.statAdmins = true;
    post("x", cp("!стат"));
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, "P7")}));
}

}  // namespace

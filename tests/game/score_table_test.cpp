/*
 * Checks ScoreTable, which keeps "score=nick" lines in the scores list and saves them through the
 * fixture to a file. Wri adds points to the first line from the top whose name matches the nick
 * ignoring case, or appends a line, then saves. ScoreOf and PlaceOf read the same lines, and Sort
 * orders them stably by score, with lines that do not parse sunk to the bottom. A save that fails
 * changes nothing. The !стат standings are built from the table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <random>

#include "data/text.h"

#include "game/score_table.h"
#include "game_fixture.h"

namespace {

using ScoreTableTest = GameTest;

// One row of the Wri table: the text before, the nick and points written, and the exact text
// expected after.
struct WriCase {
    const char* name;
    const char* before;
    const char* nick;
    std::int32_t points;
    const char* after;
};

// Matching goes by name and ignores case, and the line is rewritten with the nick as given:
// "3=Боб\r\n7=БОБ" plus 1 for "боб" becomes "4=боб". Totals saturate at the int32 limits:
// 2147483000 + 1000 holds at 2147483647. Lines without "=" or without a numeric score match no one
// and stay; a new line is appended after them.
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
        // The memory text and the saved file must both equal the expected text, so every Wri
        // saves.
        EXPECT_EQ(encoding::toUtf8(scores.Text()), c.after);
        EXPECT_EQ(encoding::toUtf8(savedScores()), c.after);
    }
}

// PlaceOf counts zero-based how many parsed lines score higher. Петя is 0, Аня and Боб are both 1
// with only 12 above, and Константин is 3 with 12, 7 and 7 above; "мусор" counts for neither place
// nor score.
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

// The sort is stable: 2=Б stays before 2=Г as read. The unparsed "плохо", the blank line and "x=Д"
// keep their order at the bottom, and since the last line read had no line break, the result ends
// without one.
TEST_F(ScoreTableTest, SortOrdersTheWholeTableAndSinksMalformedLines) {
    scores.SetText(cp("1=А\r\nплохо\r\n2=Б\r\n3=В\r\n2=Г\r\n\r\nx=Д\r\n5=Е"));
    game->scores().Sort();
    EXPECT_EQ(encoding::toUtf8(scores.Text()),
              "5=Е\r\n3=В\r\n2=Б\r\n2=Г\r\n1=А\r\nплохо\r\n\r\nx=Д");
    EXPECT_EQ(savedScores(), "") << "sorting alone saves nothing";
}

// The ordering merges runs and the index follows the lines it moves: on tables of any
// shape both must agree with a plain stable sort and a search from the top.
TEST_F(ScoreTableTest, RandomTablesSortAsAStableSortAndFindEveryPlayer) {
    // A fixed seed makes a failing round reproducible.
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::string> lines;
        const int size = static_cast<int>(rng() % 300);
        for (int i = 0; i < size; ++i) {
            // About one line in ten has no "=", one in ten has a non-numeric score, and the rest
            // score from -10 to 29.
            const int kind = static_cast<int>(rng() % 10);
            const std::string nick = "n" + std::to_string(rng() % 150);
            lines.push_back(kind == 0 ? "broken" + nick
                            : kind == 1
                                ? "x=" + nick
                                : std::to_string(static_cast<int>(rng() % 40) - 10) + "=" + nick);
        }
        std::string text;
        for (const auto& l : lines) {
            text += l + "\r\n";
        }
        scores.SetText(text);
        ScoreTable& t = game->scores();
        // Table nicks are lowercase "n…" and the player is uppercase "N…", so every lookup goes
        // through the case-insensitive match.
        const std::string player = "N" + std::to_string(rng() % 150);
        t.Wri(player, static_cast<std::int32_t>(rng() % 30));  // moves a line out of order
        std::vector<std::string> want;
        for (std::size_t i = 0; i < scores.Count(); ++i) {
            want.push_back(scores.Get(i));
        }
        // Parsed lines come before unparsed ones and higher scores first; stable_sort keeps equal
        // lines in list order, which is what Sort must reproduce.
        std::stable_sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
            const auto ea = ScoreTable::parse(a);
            const auto eb = ScoreTable::parse(b);
            return ea && (!eb || ea->score > eb->score);
        });
        t.Sort();
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(scores.Get(i), want[i]) << "round " << round << " line " << i;
        }
        // Each player's expected score is the first line from the top naming them in the sorted
        // list, or 0 when none does.
        for (int n = 0; n < 150; ++n) {
            const std::string nick = "N" + std::to_string(n);
            std::int32_t first = 0;
            for (const auto& line : want) {
                const auto e = ScoreTable::parse(line);
                if (e && text::equalsIgnoringCase(e->name, nick)) {
                    first = e->score;
                    break;
                }
            }
            ASSERT_EQ(t.ScoreOf(nick), first) << nick;
        }
    }
}

// Start-up prepares the ordering of a table read in file order; the lines keep that order
// until a Sort, whatever comes between, and the Sort orders the list as it is by then.
TEST_F(ScoreTableTest, PrepareLeavesTheLinesInTheirOrderUntilASort) {
    const std::string read = cp("4=Боб\r\n12=Петя\r\n5=Ваня\r\n9=БОБ\r\n");
    ScoreTable& t = game->scores();
    scores.SetText(read);
    // prepare reorders nothing: the text stays byte for byte as read until Sort.
    t.prepare();
    EXPECT_EQ(scores.Text(), read);
    t.Sort();
    EXPECT_EQ(scores.Text(), cp("12=Петя\r\n9=БОБ\r\n5=Ваня\r\n4=Боб\r\n"));

    scores.SetText(read);
    t.prepare();
    // Wri after prepare appends and saves in file order; the Sort that follows still places the
    // appended -10 last.
    t.Wri("2", -10);  // a skip: no Sort
    EXPECT_EQ(savedScores(), read + "-10=2\r\n");
    t.Sort();
    EXPECT_EQ(scores.Text(), cp("12=Петя\r\n9=БОБ\r\n5=Ваня\r\n4=Боб\r\n-10=2\r\n"));

    scores.SetText(read);
    t.prepare();
    // The list is replaced after prepare, and Sort orders the new contents, not the prepared ones.
    scores.SetText(cp("1=Аня\r\n2=Оля\r\n"));  // changed from outside
    t.Sort();
    EXPECT_EQ(scores.Text(), cp("2=Оля\r\n1=Аня\r\n"));
}

// Sorted last, a blank line becomes the text's final line break and the table one line
// shorter; the index must follow, or the next player's points land on the wrong line.
TEST_F(ScoreTableTest, ABlankLineSortedLastLeavesEveryScoreRight) {
    // "5=\r\nмусор\r\n\r\n9=b" sorts to 9=b, 5=, мусор and a last blank line, which becomes the
    // trailing line break. Then c gets 2 and 3 for 5, and ties with "5=" at place 1, stably after
    // it.
    scores.SetText(cp("5=\r\nмусор\r\n\r\n9=b"));
    ScoreTable& t = game->scores();
    t.Sort();
    EXPECT_EQ(scores.Text(), cp("9=b\r\n5=\r\nмусор\r\n"));
    t.Wri("c", 2);
    t.Sort();
    t.Wri("c", 3);
    EXPECT_EQ(t.ScoreOf("c"), 5);
    EXPECT_EQ(t.PlaceOf("c"), 1u);
    EXPECT_EQ(savedScores(), cp("9=b\r\n5=\r\n5=c\r\nмусор\r\n"));
}

// The game refuses such nicks, but a line that reads back as another line or another name
// must still leave the index as the list has it.
TEST_F(ScoreTableTest, ANickThatReadsBackAsAnotherNameLeavesEveryScoreRight) {
    // 5=Боб stays in place, so PlaceOf("x") is 1 after it.
    scores.SetText(cp("5=Боб\r\n"));
    ScoreTable& t = game->scores();
    const std::string longNick(257, 'a');
    // The 257-character nick is written whole, but it reads back as only its first 256 characters.
    t.Wri(longNick, 1);
    EXPECT_EQ(t.ScoreOf(longNick), 0) << "no line holds the whole nick";
    EXPECT_EQ(t.ScoreOf(longNick.substr(0, 256)), 1);
    // The embedded line break splits the write into "4=x" and an unparsed line "y".
    t.Wri("x\r\ny", 4);
    EXPECT_EQ(t.ScoreOf("x"), 4);
    EXPECT_EQ(t.ScoreOf(cp("боб")), 5);
    EXPECT_EQ(t.PlaceOf("x"), 1u);
    EXPECT_EQ(savedScores(), cp("5=Боб\r\n1=") + longNick + "\r\n4=x\r\ny\r\n");
}

// Exactly 256 characters are accepted and 257 are refused, as is any CR, LF or NUL inside the
// nick.
TEST_F(ScoreTableTest, NicksThatCannotBeOneLineAreRefused) {
    EXPECT_TRUE(ScoreTable::acceptsNick(std::string(256, 'a')));
    EXPECT_FALSE(ScoreTable::acceptsNick(std::string(257, 'a')));
    EXPECT_FALSE(ScoreTable::acceptsNick("a\rb"));
    EXPECT_FALSE(ScoreTable::acceptsNick("a\nb"));
    EXPECT_FALSE(ScoreTable::acceptsNick(std::string("a\0b", 3)));
}

// "кино" gives Аня 1 + 2 = 3, and the saved table is re-sorted below Боб.
TEST_F(ScoreTableTest, AFailedSaveChangesNothingAndTheWordScoresOnceLater) {
    scores.SetText(cp("1=Аня\r\n5=Боб\r\n"));
    dictionary.SetText(cp(" инок кино "));
    settings.setPieces(Pieces::Allowed);
    startWith(cp("кинолог"));
    post(cp("Аня"), cp("кино"));
    const std::string saved = savedScores();
    ASSERT_EQ(saved, cp("5=Боб\r\n3=Аня\r\n"));
    sent();

    // The file cannot be replaced between the two guesses: its content is kept aside and a
    // folder stands in its place, which stops every save, for root as well.
    const auto kept = folder / "kept.txt";
    std::filesystem::rename(scoresFile(), kept);
    blockScoresFile();
    // The guess fails twice in a row, which shows that a failed save leaves the word unscored and
    // the guess can be retried.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(post(cp("Аня"), cp("инок")), FileError);
        EXPECT_EQ(scores.Text(), saved) << "memory says what the file says";
        EXPECT_EQ(game->scores().ScoreOf(cp("Аня")), 3);
        EXPECT_TRUE(sent().empty());
    }

    std::filesystem::remove(scoresFile());
    std::filesystem::rename(kept, scoresFile());
    post(cp("Аня"), cp("инок"));
    // Once the file is back, "инок" scores 2 for a total of 5, and equal scores keep Боб before
    // Аня.
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, cp("АняP32! Аня всего 5P41P5"))}));
    EXPECT_EQ(savedScores(), cp("5=Боб\r\n5=Аня\r\n")) << "scored once";
    EXPECT_EQ(scores.Text(), savedScores());
}

// ---- standings

using StandingsTest = GameTest;

// Turns expected lines into say packets in the given channel, each converted with cp.
std::vector<Sent> entries(const std::string& channel, std::initializer_list<const char*> lines) {
    std::vector<Sent> out;
    for (const char* line : lines) {
        out.push_back(say(channel, cp(line)));
    }
    return out;
}

// Entries are sorted by score, highest first, and padded.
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

// Lines that do not parse, including a blank one, are left out of the standings.
TEST_F(StandingsTest, MalformedLinesAreLeftOut) {
    scores.SetText(cp("12=Петя\r\nБоб-ОченьДлинноеИмя\r\n\r\n"));
    post("x", cp("!стат"));
    EXPECT_EQ(sent(), entries(channel, {"Петя>       12P9"}));
}

// Beyond ten players, a header comes first, then only the top ten, unpadded; n1 and the "junk"
// line are dropped.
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

// An empty table sends nothing, while exactly ten lines give ten padded entries and no header.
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

// A request from another channel is ignored. With the flag on and no admins listed, the only
// answer is one refusal packet.
TEST_F(StandingsTest, AdminsOnlyAndChannel) {
    scores.SetText("1=a\r\n");
    post("x", cp("!стат"), "other");
    EXPECT_TRUE(sent().empty());
    settings.setAdminsOnly(AdminFlag::Stat, true);
    post("x", cp("!стат"));
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, "P7")}));
}

}  // namespace

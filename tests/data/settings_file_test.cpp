/*
 * Tests ApplySettings, which reads the fourteen settings lines of a LineList into a PlainSettings,
 * and storeSettings, which writes those fields back into the list. Files are built by
 * settingsLines and settingsFile from the schema indices, and allLines overrides four lines whole
 * so key handling can be probed. Texts are cut from each line by key length, choices change only
 * on exact true or false lines, and admin flags are on only when exactly true. A last test stores
 * and then applies to show that the two agree.
 */
#include "data/settings_file.h"

#include <gtest/gtest.h>

#include <string>

#include "data/linelist.h"
#include "data/operator_settings.h"
#include "data/settings_schema.h"
#include "tests/support/cp1251.h"
#include "tests/support/lines.h"
#include "tests/support/settings_lines.h"

namespace {

using namespace settings_schema;

// A full file whose values are not the start values, with four lines given whole.
std::string allLines(const std::string& kanal, const std::string& port, const std::string& zapret,
                     const std::string& sled) {
    // kPointsRule set to "true" is the letter rule, so powerPoints reads false after applying.
    std::vector<std::string> lines = settingsLines({{kOwnerNick, cp("Хозяин")},
                                                    {kSkipPenalty, "-7"},
                                                    {kPointsRule, "true"},
                                                    {kStartAdmins, "true"},
                                                    {kStatAdmins, "true"}});
    // These four lines are replaced after settingsLines, so a test can give them a wrong key or
    // none at all.
    lines[kChannel] = kanal;
    lines[kPort] = port;
    lines[kPieces] = zapret;
    lines[kSledAdmins] = sled;
    return settingsFile(lines);
}

TEST(ApplySettings, CopiesEveryLineIntoItsField) {
    const LineList list(allLines(cp("Kanal=игра"), "Port=2000", "ZapretKusok=true", "!Sled=true"));
    PlainSettings f;
    ApplySettings(list, f);
    EXPECT_EQ(f.channel(), cp("игра"));
    // Interval and the word count are not overridden here, so they come from the values
    // settingsLines starts with.
    EXPECT_EQ(f.interval(), "60");
    EXPECT_EQ(f.ownerNick(), cp("Хозяин"));
    EXPECT_EQ(f.skipPenalty(), "-7");
    EXPECT_FALSE(f.powerPoints());
    EXPECT_EQ(f.port(), "2000");
    EXPECT_EQ(f.pieces(), Pieces::Forbidden);
    EXPECT_TRUE(f.wordInTopic());
    EXPECT_EQ(f.wordsUntilStop(), "5");
    EXPECT_TRUE(f.adminsOnly(AdminFlag::Start));
    // Stop is the one admin flag allLines leaves at its start value, which reads off.
    EXPECT_FALSE(f.adminsOnly(AdminFlag::Stop));
    EXPECT_TRUE(f.adminsOnly(AdminFlag::Stat));
    EXPECT_TRUE(f.adminsOnly(AdminFlag::Sled));
}

// The value is the line from byte 6 for "Kanal=" and from byte 5 for "Port=", capped at 256 bytes,
// so "XXXXXXabc" gives "abc" and "Prt=x1234" gives "1234" though neither key matches.
TEST(ApplySettings, CutsKeysByLengthWhateverTheyHold) {
    struct Row {
        const char* name;
        std::string kanal;
        std::string port;
        std::string wantChannel;
        std::string wantPort;
    };
    // 300 bytes after the key, of which only the first 256 may survive.
    const std::string long300(300, 'a');
    const Row rows[] = {
        {"a short line gives the empty text", "Kan", "Port=", "", ""},
        {"the key is not checked", "XXXXXXabc", "Prt=x1234", "abc", "1234"},
        {"at most 256 bytes", "Kanal=" + long300, "Port=1", std::string(256, 'a'), "1"},
        {"a line just the key's length", "Kanal=", "Port=", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LineList list(allLines(row.kanal, row.port, "ZapretKusok=true", "!Sled=true"));
        PlainSettings f;
        ApplySettings(list, f);
        EXPECT_EQ(f.channel(), row.wantChannel);
        EXPECT_EQ(f.port(), row.wantPort);
    }
}

TEST(ApplySettings, ChoicesChangeOnlyOnTheirExactLines) {
    struct Row {
        const char* name;
        std::string points;
        std::string pieces;
        bool wantPower;
        Pieces wantPieces;
    };
    // A fresh PlainSettings has powerPoints true and pieces Neither, and the third row shows both
    // surviving lines that are neither exact form.
    const Row rows[] = {
        {"true lines", "BukvaOchko=true", "ZapretKusok=true", false, Pieces::Forbidden},
        {"false lines", "BukvaOchko=false", "ZapretKusok=false", true, Pieces::Allowed},
        {"other text leaves the start values", "BukvaOchko=1", "ZapretKusok=", true,
         Pieces::Neither},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LineList list(allLines("Kanal=x", "Port=1", row.pieces, "!Sled=true"));
        // Index 4 holds the points rule line, which allLines gives no whole-line override.
        list.Put(4, row.points);
        PlainSettings f;
        ApplySettings(list, f);
        EXPECT_EQ(f.powerPoints(), row.wantPower);
        EXPECT_EQ(f.pieces(), row.wantPieces);
    }
}

// Line 3 and line 13 share the key "!Sled="; line 13 is a flag whatever else it says.
TEST(ApplySettings, Line13IsOnOnlyWhenExactlyTrue) {
    // Even "!Sled=true " with a trailing space turns the flag off, so only the exact line turns it
    // on.
    for (const char* line : {"!Start=false", "!Sled=-10", "!Sled=true ", "!Sled=false"}) {
        SCOPED_TRACE(line);
        const LineList list(allLines("Kanal=x", "Port=1", "ZapretKusok=true", line));
        PlainSettings f;
        // The flag starts on, so each line must actively clear it rather than leave it unchanged.
        f.setAdminsOnly(AdminFlag::Sled, true);
        ApplySettings(list, f);
        EXPECT_FALSE(f.adminsOnly(AdminFlag::Sled));
        EXPECT_EQ(f.skipPenalty(), "-7");
    }
}

TEST(ApplySettings, MissingLinesEmptyTheTextsKeepTheChoicesAndClearTheFlags) {
    const LineList list(crlfLines({"Kanal=x", "Interval=9"}));
    PlainSettings f;
    f.setPowerPoints(false);
    f.setPieces(Pieces::Allowed);
    f.setWordInTopic(true);
    f.setAdminsOnly(AdminFlag::Start, true);
    f.setAdminsOnly(AdminFlag::Stop, true);
    f.setAdminsOnly(AdminFlag::Stat, true);
    f.setAdminsOnly(AdminFlag::Sled, true);
    ApplySettings(list, f);
    EXPECT_EQ(f.channel(), "x");
    EXPECT_EQ(f.interval(), "9");
    EXPECT_EQ(f.ownerNick(), "");
    EXPECT_EQ(f.skipPenalty(), "");
    EXPECT_EQ(f.port(), "");
    EXPECT_EQ(f.wordsUntilStop(), "");
    // A fresh PlainSettings has powerPoints true, so false here can only be the value set before
    // ApplySettings.
    EXPECT_FALSE(f.powerPoints());
    EXPECT_EQ(f.pieces(), Pieces::Allowed);
    EXPECT_TRUE(f.wordInTopic());
    EXPECT_FALSE(f.adminsOnly(AdminFlag::Start) || f.adminsOnly(AdminFlag::Stop) ||
                 f.adminsOnly(AdminFlag::Stat) || f.adminsOnly(AdminFlag::Sled));
}

// Pieces is left at Neither, which storeSettings writes as "ZapretKusok=false".
PlainSettings someFields() {
    PlainSettings f;
    f.setChannel(cp("игра"));
    f.setInterval("30");
    f.setOwnerNick("Boss");
    f.setSkipPenalty("-3");
    f.setPort("1234");
    f.setWordsUntilStop("4");
    f.setWordInTopic(true);
    f.setAdminsOnly(AdminFlag::Stat, true);
    return f;
}

// What someFields() stores.
const std::initializer_list<SettingsValue> someFieldsValues = {
    {kChannel, cp("игра")}, {kInterval, "30"},  {kOwnerNick, "Boss"},   {kSkipPenalty, "-3"},
    {kPort, "1234"},        {kPieces, "false"}, {kWordsUntilStop, "4"}, {kStatAdmins, "true"},
};

// Gives the fourteen lines storeSettings should write, each followed by a line break.
std::string storedSomeFields() {
    return settingsFile(someFieldsValues);
}

TEST(StoreSettings, WritesTheFourteenLinesOverAFullList) {
    // The "extra" line after the fourteen settings lines must survive unchanged.
    LineList list(allLines("Kanal=old", "Port=1", "ZapretKusok=true", "!Sled=true") + "extra\r\n");
    storeSettings(someFields(), list);
    EXPECT_EQ(list.Text(), storedSomeFields() + "extra\r\n");
}

TEST(StoreSettings, ChoicesBecomeTrueOrFalseLines) {
    struct Row {
        const char* name;
        bool power;
        Pieces pieces;
        std::string wantPoints;
        std::string wantPieces;
    };
    // Points are stored inverted, so powerPoints true writes "BukvaOchko=false"; Neither and
    // Allowed both write "ZapretKusok=false", and only Forbidden writes true.
    const Row rows[] = {
        {"power rule, pieces forbidden", true, Pieces::Forbidden, "BukvaOchko=false",
         "ZapretKusok=true"},
        {"letter rule, pieces allowed", false, Pieces::Allowed, "BukvaOchko=true",
         "ZapretKusok=false"},
        {"neither piece choice", true, Pieces::Neither, "BukvaOchko=false", "ZapretKusok=false"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PlainSettings f;
        f.setPowerPoints(row.power);
        f.setPieces(row.pieces);
        LineList list(allLines("Kanal=x", "Port=1", "ZapretKusok=true", "!Sled=true"));
        storeSettings(f, list);
        EXPECT_EQ(list.Get(4), row.wantPoints);
        EXPECT_EQ(list.Get(6), row.wantPieces);
    }
}

TEST(StoreSettings, NeverAddsLines) {
    struct Row {
        const char* name;
        std::string before;
        std::string want;
    };
    // Thirteen lines, each ending in a break, so the list also holds an empty fourteenth line
    // after the last break.
    std::string thirteen;
    for (int i = 0; i < 13; ++i) {
        thirteen += "x\r\n";
    }
    std::vector<std::string> lines13 = settingsLines(someFieldsValues);
    lines13.pop_back();
    const std::string stored13 = settingsFile(lines13);
    const Row rows[] = {
        {"an empty list stores only line 0", "", cp("Kanal=игра")},
        {"two lines without a final break", "a\r\nb", cp("Kanal=игра") + "\r\nInterval=30"},
        {"thirteen lines ending with a break also store line 13", thirteen,
         stored13 + "!Sled=false"},
        {"thirteen lines without a final break stay thirteen",
         thirteen.substr(0, thirteen.size() - 2), stored13.substr(0, stored13.size() - 2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LineList list(row.before);
        storeSettings(someFields(), list);
        EXPECT_EQ(list.Text(), row.want);
    }
}

TEST(SettingsFile, StoredFieldsApplyBackToTheSameFields) {
    PlainSettings stored = someFields();
    stored.setPowerPoints(false);
    stored.setPieces(Pieces::Forbidden);
    stored.setAdminsOnly(AdminFlag::Sled, true);
    // None of these four lines is a valid settings line, so each value read back must come from
    // storeSettings.
    LineList list(allLines("a", "b", "c", "d"));
    storeSettings(stored, list);

    PlainSettings applied;
    ApplySettings(list, applied);
    EXPECT_EQ(applied.channel(), stored.channel());
    EXPECT_EQ(applied.interval(), stored.interval());
    EXPECT_EQ(applied.ownerNick(), stored.ownerNick());
    EXPECT_EQ(applied.skipPenalty(), stored.skipPenalty());
    EXPECT_EQ(applied.port(), stored.port());
    EXPECT_EQ(applied.wordsUntilStop(), stored.wordsUntilStop());
    EXPECT_EQ(applied.powerPoints(), stored.powerPoints());
    EXPECT_EQ(applied.pieces(), stored.pieces());
    EXPECT_EQ(applied.wordInTopic(), stored.wordInTopic());
    for (AdminFlag flag : {AdminFlag::Start, AdminFlag::Stop, AdminFlag::Stat, AdminFlag::Sled}) {
        EXPECT_EQ(applied.adminsOnly(flag), stored.adminsOnly(flag));
    }
}

}  // namespace

#include "data/settings_file.h"

#include <gtest/gtest.h>

#include <string>

#include "data/linelist.h"
#include "data/operator_settings.h"
#include "tests/support/cp1251.h"
#include "tests/support/lines.h"

namespace {

std::string allLines(std::string_view kanal, std::string_view port, std::string_view zapret,
                     std::string_view sled) {
    return crlfLines({kanal, "Interval=60", cp("Vladelec=Хозяин"), "!Sled=-7", "BukvaOchko=true",
                      port, zapret, "SlovoVtemu=true", "IPVladelca=", "SlovDoOstanov=5",
                      "!Start=true", "!Stop=false", "!Stat=true", sled});
}

TEST(ApplySettings, CopiesEveryLineIntoItsField) {
    const LineList list(allLines(cp("Kanal=игра"), "Port=2000", "ZapretKusok=true", "!Sled=true"));
    PlainSettings f;
    ApplySettings(list, f);
    EXPECT_EQ(f.channelText, cp("игра"));
    EXPECT_EQ(f.intervalText, "60");
    EXPECT_EQ(f.ownerNickText, cp("Хозяин"));
    EXPECT_EQ(f.skipPenaltyText, "-7");
    EXPECT_FALSE(f.power);
    EXPECT_EQ(f.portText, "2000");
    EXPECT_EQ(f.pieceChoice, Pieces::Forbidden);
    EXPECT_TRUE(f.topic);
    EXPECT_EQ(f.wordsUntilStopText, "5");
    EXPECT_TRUE(f.startAdmins);
    EXPECT_FALSE(f.stopAdmins);
    EXPECT_TRUE(f.statAdmins);
    EXPECT_TRUE(f.sledAdmins);
}

TEST(ApplySettings, CutsKeysByLengthWhateverTheyHold) {
    struct Row {
        const char* name;
        std::string kanal;
        std::string port;
        std::string wantChannel;
        std::string wantPort;
    };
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
        EXPECT_EQ(f.channelText, row.wantChannel);
        EXPECT_EQ(f.portText, row.wantPort);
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
    const Row rows[] = {
        {"true lines", "BukvaOchko=true", "ZapretKusok=true", false, Pieces::Forbidden},
        {"false lines", "BukvaOchko=false", "ZapretKusok=false", true, Pieces::Allowed},
        {"other text leaves the start values", "BukvaOchko=1", "ZapretKusok=", true,
         Pieces::Neither},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LineList list(allLines("Kanal=x", "Port=1", row.pieces, "!Sled=true"));
        list.Put(4, row.points);
        PlainSettings f;
        ApplySettings(list, f);
        EXPECT_EQ(f.power, row.wantPower);
        EXPECT_EQ(f.pieceChoice, row.wantPieces);
    }
}

// Line 3 and line 13 share the key "!Sled="; line 13 is a flag whatever else it says.
TEST(ApplySettings, Line13IsOnOnlyWhenExactlyTrue) {
    for (const char* line : {"!Start=false", "!Sled=-10", "!Sled=true ", "!Sled=false"}) {
        SCOPED_TRACE(line);
        const LineList list(allLines("Kanal=x", "Port=1", "ZapretKusok=true", line));
        PlainSettings f;
        f.sledAdmins = true;
        ApplySettings(list, f);
        EXPECT_FALSE(f.sledAdmins);
        EXPECT_EQ(f.skipPenaltyText, "-7");
    }
}

TEST(ApplySettings, MissingLinesEmptyTheTextsKeepTheChoicesAndClearTheFlags) {
    const LineList list(crlfLines({"Kanal=x", "Interval=9"}));
    PlainSettings f;
    f.power = false;
    f.pieceChoice = Pieces::Allowed;
    f.topic = true;
    f.startAdmins = f.stopAdmins = f.statAdmins = f.sledAdmins = true;
    ApplySettings(list, f);
    EXPECT_EQ(f.channelText, "x");
    EXPECT_EQ(f.intervalText, "9");
    EXPECT_EQ(f.ownerNickText, "");
    EXPECT_EQ(f.skipPenaltyText, "");
    EXPECT_EQ(f.portText, "");
    EXPECT_EQ(f.wordsUntilStopText, "");
    EXPECT_FALSE(f.power);
    EXPECT_EQ(f.pieceChoice, Pieces::Allowed);
    EXPECT_TRUE(f.topic);
    EXPECT_FALSE(f.startAdmins || f.stopAdmins || f.statAdmins || f.sledAdmins);
}

PlainSettings someFields() {
    PlainSettings f;
    f.channelText = cp("игра");
    f.intervalText = "30";
    f.ownerNickText = "Boss";
    f.skipPenaltyText = "-3";
    f.portText = "1234";
    f.wordsUntilStopText = "4";
    f.topic = true;
    f.statAdmins = true;
    return f;
}

TEST(StoreSettings, WritesTheFourteenLinesOverAFullList) {
    LineList list(allLines("Kanal=old", "Port=1", "ZapretKusok=true", "!Sled=true") + "extra\r\n");
    StoreSettings(someFields(), list);
    EXPECT_EQ(list.Text(),
              crlfLines({cp("Kanal=игра"), "Interval=30", "Vladelec=Boss", "!Sled=-3",
                         "BukvaOchko=false", "Port=1234", "ZapretKusok=false", "SlovoVtemu=true",
                         "IPVladelca=", "SlovDoOstanov=4", "!Start=false", "!Stop=false",
                         "!Stat=true", "!Sled=false", "extra"}));
}

TEST(StoreSettings, ChoicesBecomeTrueOrFalseLines) {
    struct Row {
        const char* name;
        bool power;
        Pieces pieces;
        std::string wantPoints;
        std::string wantPieces;
    };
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
        f.power = row.power;
        f.pieceChoice = row.pieces;
        LineList list(allLines("Kanal=x", "Port=1", "ZapretKusok=true", "!Sled=true"));
        StoreSettings(f, list);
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
    std::string thirteen;
    for (int i = 0; i < 13; ++i) {
        thirteen += "x\r\n";
    }
    const std::string stored13 =
        crlfLines({cp("Kanal=игра"), "Interval=30", "Vladelec=Boss", "!Sled=-3", "BukvaOchko=false",
                   "Port=1234", "ZapretKusok=false", "SlovoVtemu=true",
                   "IPVladelca=", "SlovDoOstanov=4", "!Start=false", "!Stop=false", "!Stat=true"});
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
        StoreSettings(someFields(), list);
        EXPECT_EQ(list.Text(), row.want);
    }
}

TEST(SettingsFile, StoredFieldsApplyBackToTheSameFields) {
    PlainSettings stored = someFields();
    stored.power = false;
    stored.pieceChoice = Pieces::Forbidden;
    stored.sledAdmins = true;
    LineList list(allLines("a", "b", "c", "d"));
    StoreSettings(stored, list);

    PlainSettings applied;
    ApplySettings(list, applied);
    EXPECT_EQ(applied.channelText, stored.channelText);
    EXPECT_EQ(applied.intervalText, stored.intervalText);
    EXPECT_EQ(applied.ownerNickText, stored.ownerNickText);
    EXPECT_EQ(applied.skipPenaltyText, stored.skipPenaltyText);
    EXPECT_EQ(applied.portText, stored.portText);
    EXPECT_EQ(applied.wordsUntilStopText, stored.wordsUntilStopText);
    EXPECT_EQ(applied.power, stored.power);
    EXPECT_EQ(applied.pieceChoice, stored.pieceChoice);
    EXPECT_EQ(applied.topic, stored.topic);
    for (AdminFlag flag : {AdminFlag::Start, AdminFlag::Stop, AdminFlag::Stat, AdminFlag::Sled}) {
        EXPECT_EQ(applied.adminsOnly(flag), stored.adminsOnly(flag));
    }
}

}  // namespace

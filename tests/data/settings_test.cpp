/*
 * Checks PlainSettings, written through SettingsFields and read through the OperatorSettings
 * interface it also serves as. The checks cover the text each field starts with, integer accessors
 * that parse their text field again at every read, and that each setter and each admin flag shows
 * at the next read on its own. Every case builds a fresh PlainSettings, so no write carries over
 * between cases.
 */
#include "data/operator_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/intconv.h"

namespace {

TEST(PlainSettings, StartWithTheWindowsInitialValues) {
    const PlainSettings fields;
    // Reads go through the OperatorSettings reference, so the checks cover what that interface
    // reports.
    const OperatorSettings& s = fields;
    EXPECT_EQ(s.channel(), "\xF1\xEB\xEE\xE2\xE0");  // "слова"
    EXPECT_EQ(s.interval(), "50");
    EXPECT_EQ(s.ownerNick(), "");
    EXPECT_EQ(s.skipPenalty(), "-10");
    EXPECT_EQ(s.port(), "1000");
    // This field starts empty, so its integer value is not read here: as the next test shows, an
    // empty field throws ConversionError.
    EXPECT_EQ(s.wordsUntilStop(), "");
    EXPECT_TRUE(s.powerPoints());
    EXPECT_EQ(s.pieces(), Pieces::Neither);
    EXPECT_FALSE(s.wordInTopic());
    for (const AdminFlag flag :
         {AdminFlag::Start, AdminFlag::Stop, AdminFlag::Stat, AdminFlag::Sled}) {
        EXPECT_FALSE(s.adminsOnly(flag)) << static_cast<int>(flag);
    }
    // The integer accessors parse the text fields above: "50" gives 50 and "-10" gives -10.
    EXPECT_EQ(s.intervalValue(), 50);
    EXPECT_EQ(s.skipPenaltyValue(), -10);
    EXPECT_EQ(s.portValue(), 1000);
}

TEST(PlainSettings, IntegerFieldsAreConvertedAtEachRead) {
    struct Row {
        const char* name;
        // std::function wraps the member-function pointers in each row so every field can be
        // driven by one loop as set(fields, text) and value(s).
        std::function<void(SettingsFields&, const std::string&)> set;
        std::function<std::int32_t(const OperatorSettings&)> value;
    };
    const Row rows[] = {
        {"interval", &SettingsFields::setInterval, &OperatorSettings::intervalValue},
        {"skip penalty", &SettingsFields::setSkipPenalty, &OperatorSettings::skipPenaltyValue},
        {"port", &SettingsFields::setPort, &OperatorSettings::portValue},
        {"words until stop", &SettingsFields::setWordsUntilStop,
         &OperatorSettings::wordsUntilStopValue},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PlainSettings fields;
        const OperatorSettings& s = fields;
        // A leading space is accepted: " 7" reads as 7.
        row.set(fields, " 7");
        EXPECT_EQ(row.value(s), 7);
        // A leading "$" is read as hexadecimal here: "$10" is 1*16+0 = 16.
        row.set(fields, "$10");
        EXPECT_EQ(row.value(s), 16);
        // An empty field is no number: the read throws, and the message quotes the field text
        // between single quotes.
        row.set(fields, "");
        try {
            (void)row.value(s);
            ADD_FAILURE() << "an empty field converted";
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), "'' is not a valid integer value");
        }
        // A trailing space is rejected, unlike the leading one in " 7".
        row.set(fields, "12 ");
        EXPECT_THROW((void)row.value(s), ConversionError);
    }
}

TEST(PlainSettings, EachChoiceIsSeenAtTheNextRead) {
    PlainSettings fields;
    const OperatorSettings& s = fields;
    // No commit or reload step lies between a setter and the next read through s.
    fields.setChannel("game");
    EXPECT_EQ(s.channel(), "game");
    fields.setOwnerNick("owner");
    EXPECT_EQ(s.ownerNick(), "owner");
    fields.setPowerPoints(false);
    EXPECT_FALSE(s.powerPoints());
    fields.setPieces(Pieces::Forbidden);
    EXPECT_EQ(s.pieces(), Pieces::Forbidden);
    fields.setWordInTopic(true);
    EXPECT_TRUE(s.wordInTopic());
}

TEST(PlainSettings, AdminFlagsAreIndependent) {
    const AdminFlag flags[] = {AdminFlag::Start, AdminFlag::Stop, AdminFlag::Stat, AdminFlag::Sled};
    for (const AdminFlag set : flags) {
        SCOPED_TRACE(static_cast<int>(set));
        PlainSettings fields;
        fields.setAdminsOnly(set, true);
        for (const AdminFlag read : flags) {
            // Only the flag that was set reads true; the other three stay false.
            EXPECT_EQ(fields.adminsOnly(read), read == set) << static_cast<int>(read);
        }
    }
}

}  // namespace

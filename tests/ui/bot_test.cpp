// The bot with no window at all, as the program without one runs it: plain settings filled
// from the file, the reports recorded.
#include "ui/bot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sstream>

#include "data/operator_settings.h"
#include "link/UDP.h"
#include "link/packet.h"
#include "support.h"
#include "tests/support/fakes.h"
#include "tests/support/recording_report.h"

namespace {

// Members are built in the order declared, so the settings, window, report and log exist before
// bot takes them through BotSeams and outlive it.
struct Bare {
    PlainSettings settings;
    FakeWindow window;
    RecordingReport report;
    std::ostringstream log;
    Bot bot{BotSeams{settings, window, report, log}};
};

TEST(BotWithoutAWindow, TakesItsSettingsFromTheFileAndPlays) {
    WorkFolder folder;
    // Port "0" lets the system pick a free port; boundPort reads it back from the bot's socket.
    folder.writeAll(settingsWithPort("0"));
    Bare b;
    ASSERT_TRUE(b.bot.startUp());
    EXPECT_TRUE(b.report.messages.empty());
    EXPECT_EQ(b.settings.channel(), cp("игра"));
    EXPECT_EQ(b.settings.ownerNick(), cp("Хозяин"));
    EXPECT_EQ(b.settings.skipPenalty(), "-7");
    EXPECT_FALSE(b.settings.powerPoints());
    EXPECT_EQ(b.settings.pieces(), Pieces::Forbidden);
    EXPECT_TRUE(b.settings.adminsOnly(AdminFlag::Start));

    LoopbackSocket host;
    const std::uint16_t port = boundPort(b.bot.endpoint()->handle());
    ASSERT_TRUE(
        host.sendTo(port, channelMessagePacket({"Nick", "10.0.0.7", cp("игра"), cp("!авторы")})));
    const auto answer = receiveWhileLooping(host);
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->bytes.find("Mirtel"), std::string::npos);
    // The logged channel line starts at byte 11 of the window's last message.
    EXPECT_EQ(b.window.lastMessage.find(cp("Nick (10.0.0.7) in игра: !авторы")), 11u);
}

// The program without a window ends with status 1 where this says the bot does not listen.
TEST(BotWithoutAWindow, SaysWhenItsStartUpStopped) {
    // The holder keeps a UDP port bound for the whole test, so the third row finds it taken.
    const LoopbackSocket holder;
    struct Row {
        const char* name;
        std::string port;
        bool removeAdmins;
        std::string report;
    };
    const Row rows[] = {
        {"a missing file", "0", true, "Cannot open file \""},
        {"a port that is no number", "abc", false, "'abc' is not a valid integer value"},
        {"a port that is taken", std::to_string(holder.port()), false,
         "Cannot listen on UDP port " + std::to_string(holder.port())},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WorkFolder folder;
        folder.writeAll(settingsWithPort(row.port));
        // Without Admins.txt the start-up stops on a file it cannot open.
        if (row.removeAdmins) {
            ASSERT_TRUE(QFile::remove(folder.path() + QStringLiteral("/Admins.txt")));
        }
        Bare b;
        EXPECT_FALSE(b.bot.startUp());
        ASSERT_EQ(b.report.messages.size(), 1u);
        // rfind with position 0 checks that the one report starts with the expected text.
        EXPECT_EQ(b.report.messages[0].rfind(row.report, 0), 0u) << b.report.messages[0];
    }
}

}  // namespace

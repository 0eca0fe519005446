/*
 * Checks how the game takes in datagrams and chat lines through the GameTest fixture, whose fakes
 * record what the game did: link holds the learned peer, window the last line and hide count, and
 * ignoredSenders the dropped datagrams. sent() returns the packets sent since the last call, so a
 * bare call clears them before the next check. The tests cover the fixed order of the message
 * rules, how the peer is fixed, and how channel, exact text, owner nick and admin list decide
 * whether a command runs.
 */
#include <gtest/gtest.h>

#include "data/intconv.h"
#include "game_fixture.h"

namespace {

// The names are compared as one whole vector, so reordering, adding or removing any rule fails
// this test.
TEST(RuleOrder, IsFixed) {
    // Each rule sees the state the earlier ones left: "!старт" is refused or starts, never
    // both, and the guess rule then judges the same message against the new word.
    std::vector<std::string> names;
    for (const auto& rule : Game::rules()) {
        names.emplace_back(rule.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"start refused", "stop refused", "start", "guess",
                                               "stop", "standings", "hide window", "show window",
                                               "skip", "credits", "own address"}));
}

using IntakeTest = GameTest;

// The packed integer type comes first and the trailing "junk" does not stop the sender from
// becoming the peer.
TEST_F(IntakeTest, FirstDatagramOfAnyTypeFixesThePeer) {
    datagram(PackInt(7) + "junk", "127.0.0.5", 4001);
    EXPECT_TRUE(game->state().PeerKnown);
    EXPECT_EQ(link.host, "127.0.0.5");
    EXPECT_EQ(link.port, 4001);

    // The same credits request comes from another address and from another port of the peer's
    // address; neither gets an answer.
    const std::string credits = channelMessagePacket({"a", "1.2.3.4", channel, cp("!авторы")});
    datagram(credits, "127.0.0.6", 4001);
    datagram(credits, "127.0.0.5", 4002);
    EXPECT_TRUE(sent().empty());
    // Ignored datagrams are not even recorded as the last message line.
    EXPECT_EQ(window.lastMessage, "");
    // The operator is told of each dropped datagram, never of the chat host's own.
    EXPECT_EQ(ignoredSenders.ignoredFrom,
              (std::vector<std::string>{"127.0.0.6:4001 -> 127.0.0.5:4001",
                                        "127.0.0.5:4002 -> 127.0.0.5:4001"}));
    // Only the exact host and port learned first gets the reply, and it adds no entry to the
    // ignored list.
    datagram(credits, "127.0.0.5", 4001);
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_EQ(ignoredSenders.ignoredFrom.size(), 2u);
}

// The peer is learned before the type is read, so it stays fixed even though the empty datagram
// throws; the error text is checked exactly.
TEST_F(IntakeTest, EmptyDatagramFailsAfterLearningThePeer) {
    try {
        datagram("", "127.0.0.9", 1234);
        FAIL() << "an empty datagram has no type";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'$' is not a valid integer value");
    }
    EXPECT_TRUE(game->state().PeerKnown);
    EXPECT_EQ(link.host, "127.0.0.9");
}

TEST_F(IntakeTest, RecordsTheLastMessageLine) {
    post(cp("Петя"), cp("кот"), channel, "10.0.0.7");
    EXPECT_EQ(window.lastMessage, "[21:05:09] " + cp("Петя (10.0.0.7) in слова: кот"));
    // An empty address still leaves its parentheses in the line.
    post("x", "y", "other", "");
    EXPECT_EQ(window.lastMessage, "[21:05:09] x () in other: y");
}

TEST_F(IntakeTest, CreditsOnlyInTheGameChannel) {
    post("a", cp("!авторы"), "other");
    EXPECT_TRUE(sent().empty());
    post("a", cp("!авторы"));
    EXPECT_EQ(sent(), (std::vector<Sent>{say(channel, cp("Игра \"Буквомес\" v2.3. Разработчики "
                                                         "ZUR и Mirtel. Автор идеи tovrik48"))}));
}

// No trimming and no case folding: a leading space, a trailing space or capitals each leave the
// game stopped and nothing sent.
TEST_F(IntakeTest, CommandsMustMatchExactly) {
    for (const char* text : {" !старт", "!старт ", "!СТАРТ"}) {
        SCOPED_TRACE(text);
        post("a", cp(text));
        EXPECT_FALSE(game->state().GameRunning);
        EXPECT_TRUE(sent().empty());
    }
}

// After the channel changes, a request in the old channel is ignored and the reply goes to the new
// one.
TEST_F(IntakeTest, ChangedChannelTakesEffectAtTheNextMessage) {
    settings.setChannel("game");
    post("a", cp("!авторы"), cp("слова"));
    EXPECT_TRUE(sent().empty());
    post("a", cp("!авторы"), "game");
    const auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].channel, "game");
}

// The owner match is case-sensitive, since the lowercase nick leaves hides at 0, and it works from
// any channel; with no owner nick set, anyone can hide, even with an empty nick.
TEST_F(IntakeTest, HideAndShowOnlyForTheOwnerFromAnyChannel) {
    settings.setOwnerNick(cp("Хозяин"));
    post(cp("хозяин"), cp("!скрыть"), "elsewhere");
    EXPECT_EQ(window.hides, 0);
    post(cp("Хозяин"), cp("!скрыть"), "elsewhere");
    EXPECT_FALSE(window.visible);
    post("other", cp("!показать"));
    EXPECT_FALSE(window.visible);
    post(cp("Хозяин"), cp("!показать"), "elsewhere");
    EXPECT_TRUE(window.visible);

    settings.setOwnerNick("");
    post("someone", cp("!скрыть"));
    EXPECT_EQ(window.hides, 1);
    post("", cp("!скрыть"));
    EXPECT_EQ(window.hides, 2);
}

struct AccessCase {
    const char* name;
    bool flagOn;
    const char* adminList;
    const char* nick;
    bool allowed;
};

// With the flag off, everyone passes. With it on, the nick must equal a whole line of the admin
// list, ignoring case; an empty nick never matches, and a last line without a line break still
// counts.
TEST_F(IntakeTest, CommandAllowedByFlagAndAdminList) {
    const AccessCase cases[] = {
        {"flag off: everyone", false, "", "anyone", true},
        {"flag off: even an empty nick", false, "", "", true},
        {"admin ignoring case", true, "Модератор\r\n", "модератор", true},
        {"a prefix is no admin", true, "Модератор\r\n", "Модер", false},
        {"empty nick never, even with an empty line", true, "\r\n\r\nx\r\n", "", false},
        {"any line of the list", true, "a\r\nb\r\nc", "C", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setAdminsOnly(AdminFlag::Stat, c.flagOn);
        admins.SetText(cp(c.adminList));
        EXPECT_EQ(game->CommandAllowed(AdminFlag::Stat, cp(c.nick)), c.allowed);
    }
}

// The first timer word at 50000 ms makes IdleWords 1. The echo of that announcement is recognised
// by its text, not by its nick: it sets BotAddress from any poster and is no play. Posts from the
// stored bot address leave IdleWords alone, and only another address's post resets it to 0.
TEST_F(IntakeTest, OwnAnnouncementEchoSetsBotAddressAndIsNoPlay) {
    startWith(cp("кинолог"));
    timer.advance(50000);
    ASSERT_EQ(game->state().IdleWords, 1);
    const std::string announce = "P11 [url]" + cp("кинолог") + "[/url]";
    ASSERT_EQ(sent(), (std::vector<Sent>{say(channel, announce)}));

    post("bot", announce, channel, "9.9.9.9");
    EXPECT_EQ(game->state().BotAddress, "9.9.9.9");
    EXPECT_EQ(game->state().IdleWords, 1);

    post("bot", "hello", channel, "9.9.9.9");
    EXPECT_EQ(game->state().IdleWords, 1) << "the bot's own posts are no play";

    post("player", announce, channel, "5.5.5.5");
    EXPECT_EQ(game->state().IdleWords, 1);
    EXPECT_EQ(game->state().BotAddress, "5.5.5.5");

    post("player", "hello", channel, "6.6.6.6");
    EXPECT_EQ(game->state().IdleWords, 0);
}

}  // namespace

#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/linelist.h"
#include "data/operator_settings.h"
#include "game/game.h"
#include "tests/support/fakes.h"

/// A game over fake seams in a fresh temporary folder, with phrases "P0" ... "P14".
class GameTest : public ::testing::Test {
protected:
    GameTest();
    ~GameTest() override;

    /// A channel message from the chat host at its usual address.
    void post(const std::string& nick, const std::string& text, const std::string& channel,
              const std::string& address = "10.0.0.7");
    void post(const std::string& nick, const std::string& text) { post(nick, text, channel); }
    void datagram(const std::string& bytes, const std::string& ip = "127.0.0.1", int port = 5000) {
        game->DatReceived(bytes, ip, port);
    }
    std::vector<Sent> sent() { return link.take(); }
    std::string scoresFile() const { return (folder / "scores.txt").string(); }
    std::string savedScores() const;
    /// Makes every save of the score table fail, also for root: a folder stands in its place.
    void blockScoresFile() const { std::filesystem::create_directory(scoresFile()); }

    /// Starts a game whose word is the given one.
    void startWith(const std::string& word);

    std::filesystem::path folder;
    std::string channel = cp("слова");
    LineList dictionary;
    LineList wordList;
    LineList scores;
    LineList phrases;
    LineList admins;
    PlainSettings settings;
    FakeLink link;
    FakeRandom random;
    FakeTimer timer;
    FakeWindow window;
    FakeClock clock;
    FakeIgnoredSenders ignoredSenders;
    std::unique_ptr<Game> game;
};

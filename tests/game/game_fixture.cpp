/*
 * Builds each game test's world: a uniquely named temporary folder for the score file, phrases P0
 * to P14, a words-until-stop setting of "100", and a Game wired to the fixture's lists and fakes.
 * The fake timer's tick calls Timer1Timer, so advancing the fake timer runs the game's timer
 * handler. The destructor removes the folder.
 */
#include "game_fixture.h"

#include <fstream>
#include <iterator>
#include <random>

GameTest::GameTest() {
    std::random_device device;
    // Two random_device draws together make it unlikely that parallel runs pick the same folder.
    folder = std::filesystem::temp_directory_path() /
             ("bukvomes-game-" + std::to_string(device()) + std::to_string(device()));
    std::filesystem::create_directories(folder);
    std::string text;
    for (int i = 0; i <= 14; ++i) {
        text += "P" + std::to_string(i) + "\r\n";
    }
    phrases.SetText(text);
    settings.setWordsUntilStop("100");
    game = std::make_unique<Game>(
        GameData{dictionary, wordList, scores, phrases, admins, scoresFile()},
        GameSeams{settings, random, timer, window, clock, ignoredSenders});
    game->setLink(&link);
    // The empty used-word list is a single space, the same form a start leaves it in.
    game->state().UsedWords = " ";
    timer.onTick = [this] { game->Timer1Timer(); };
}

GameTest::~GameTest() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(folder, ec);
}

void GameTest::post(const std::string& nick, const std::string& text, const std::string& chan,
                    const std::string& address) {
    datagram(channelMessagePacket({nick, address, chan, text}));
}

std::string GameTest::savedScores() const {
    std::ifstream in(scoresFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void GameTest::startWith(const std::string& word) {
    // With a one-word list, the start always picks this word whatever the fake random gives;
    // sent() then discards the start's announcements.
    wordList.SetText(word + "\r\n");
    post("starter", cp("!старт"));
    sent();
}

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/operator_settings.h"
#include "game/dictionary.h"
#include "game/game_state.h"
#include "game/score_table.h"
#include "game/seams.h"
#include "link/packet.h"

class LineList;

/// The lists the game reads, all owned by the main window.
struct GameData {
    const LineList& dictionary;
    const LineList& wordList;
    LineList& scores;
    const LineList& phrases;
    const LineList& admins;
    std::string scoresFile;
};

/// The interfaces through which the game reaches the world.
struct GameSeams {
    const OperatorSettings& settings;
    RandomSource& random;
    WordTimer& timer;
    GameWindow& window;
    const Clock& clock;
    IgnoredSenders& ignoredSenders;
};

/// The word game: every chat message and every timer tick goes through here.
class Game {
public:
    Game(const GameData& data, const GameSeams& seams);

    /// The endpoint the game sends through; none until it exists.
    void setLink(ChatLink* link) { m_link = link; }

    /// One received datagram from FromIP:Port.
    void DatReceived(std::string_view data, const std::string& FromIP, int Port);
    /// One tick of the word timer.
    void Timer1Timer();

    bool CommandAllowed(AdminFlag flag, std::string_view nick) const;
    void NextWord();

    GameState& state() { return m_state; }
    const GameState& state() const { return m_state; }
    const Dictionary& dictionary() const { return m_dictionary; }
    ScoreTable& scores() { return m_scores; }

    /// The chat rules in the order they are offered every message.
    struct Rule {
        const char* name;
        bool (Game::*applies)(const ChatMessage&) const;
        void (Game::*act)(const ChatMessage&);
    };
    static const std::array<Rule, 11>& rules();

private:
    void send(std::string_view text);
    void setTopic(std::string_view topic);
    std::string phrase(std::size_t n) const;
    std::string drawWord();
    /// The announced word becomes the current one, with no word accepted yet.
    void takeWord(const std::string& word, const std::string& topicPhrase);
    bool inGameChannel(const ChatMessage& m) const;
    bool is(const ChatMessage& m, std::string_view command) const;

    bool startRefusedApplies(const ChatMessage& m) const;
    bool stopRefusedApplies(const ChatMessage& m) const;
    bool startApplies(const ChatMessage& m) const;
    bool guessApplies(const ChatMessage& m) const;
    bool stopApplies(const ChatMessage& m) const;
    bool standingsApplies(const ChatMessage& m) const;
    bool hideApplies(const ChatMessage& m) const;
    bool showApplies(const ChatMessage& m) const;
    bool skipApplies(const ChatMessage& m) const;
    bool creditsApplies(const ChatMessage& m) const;
    bool ownAddressApplies(const ChatMessage& m) const;

    void startRefused(const ChatMessage& m);
    void stopRefused(const ChatMessage& m);
    void start(const ChatMessage& m);
    void guess(const ChatMessage& m);
    void stop(const ChatMessage& m);
    void standings(const ChatMessage& m);
    void hide(const ChatMessage& m);
    void show(const ChatMessage& m);
    void skip(const ChatMessage& m);
    void credits(const ChatMessage& m);
    void ownAddress(const ChatMessage& m);

    GameData m_data;
    GameSeams m_seams;
    ChatLink* m_link = nullptr;
    GameState m_state;
    ScoreTable m_scores;
    Dictionary m_dictionary;
};

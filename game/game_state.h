#pragma once

#include <cstdint>
#include <string>

/// The one game state record of the run.
struct GameState {
    bool PeerKnown = false;
    bool GameRunning = false;
    /// A line of the word list, unchanged.
    std::string CurrentWord;
    /// " " then each accepted word followed by one space.
    std::string UsedWords;
    /// The address under which the bot's own announcements come back.
    std::string BotAddress;
    /// Words given by the timer since the last sign of play.
    std::int32_t IdleWords = 0;
};

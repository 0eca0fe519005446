#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/bot_process.h"

/// The real bot, the program its service runs, in a working folder made as the service makes
/// it: the service's own script fills it from the shipped data and writes the instance's
/// settings, after the test has put in one word to give, a small dictionary and the scores.
class ServiceBot {
public:
    /// environment: the instance's settings besides BOT_PORT (IRC_CHANNEL=#слова, ...).
    ServiceBot(const std::string& prepareInstance, const std::string& defaults,
               const std::vector<std::pair<std::string, std::string>>& environment,
               const std::string& scores, const std::string& dictionary);

    std::uint16_t port;  // the bot's UDP port
    BotProcess bot{BotProgram::Daemon};
};

/// Words made of the letters of «кинолог», the one word the bot gives, that are no piece of
/// it: a dictionary of them lets every one of many players score.
std::vector<std::string> wordsOfKinolog(std::size_t count);

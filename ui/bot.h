#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "data/linelist.h"
#include "data/operator_settings.h"
#include "game/game.h"
#include "game/ignored_sender_notice.h"
#include "game/seams.h"
#include "platform/socket_library.h"
#include "ui/qt_word_timer.h"
#include "ui/system_clock.h"

class TUDP;

namespace platform {
class ErrorReport;
}

/// Which lists start-up read in, and whether it applied the settings: a save never writes
/// initial content over a file that was not read.
struct StartupProgress {
    bool dictionary = false;
    bool wordList = false;
    bool scores = false;
    bool settings = false;
    bool phrases = false;
    bool admins = false;
    bool settingsApplied = false;
};

/// What the bot's owner lends it for the bot's whole life.
struct BotSeams {
    /// The live settings, which start-up fills from the settings file.
    SettingsFields& settings;
    GameWindow& window;
    /// The general error report.
    platform::ErrorReport& report;
    /// Where start-up says that it listens and which files look like UTF-8, and where the bot
    /// says which hosts it ignores.
    std::ostream& log;
};

/// The bot on the event loop: the six lists, the game, the word timer and the endpoint, and
/// the start-up sequence that fills them from the working folder. It needs Qt Core only. The
/// window program runs it with the window's fields as the live settings; the bot without a
/// window with plain ones that hold what the settings file says.
class Bot {
public:
    explicit Bot(const BotSeams& seams);
    ~Bot();
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    /// Runs at the start of every event, before its handler: the window copies its edited
    /// boxes into their lists there.
    void setBeforeEvent(std::function<void()> beforeEvent);

    /// The start-up sequence: the six files, the settings, the endpoint on the Port setting,
    /// the accepted words. A failure ends it and goes to the report. True when the bot then
    /// listens; false when the start-up stopped or the port could not be opened.
    bool startUp();
    /// Destroys the endpoint, which closes its socket.
    void destroyEndpoint();

    /// Runs one event handler; a failure ends it and goes to the general error report.
    void guardedEntry(const std::function<void()>& handler);
    /// The endpoint's data handler; the endpoint has entered the guard already.
    void DatReceived(TUDP& Sender, const std::string& Data, const std::string& FromIP, int Port);
    /// The word timer's handler.
    void Timer1Timer();

    Game& game() { return m_game; }
    /// None before start-up reached it, and after destroyEndpoint.
    TUDP* endpoint() { return ChatUDP.get(); }
    const platform::SocketLibrary& socketLibrary() const { return m_sockets; }
    QtWordTimer& wordTimer() { return Timer1; }
    const StartupProgress& progress() const { return m_progress; }

    LineList& dictionaryList() { return m_dictionary; }
    LineList& wordList() { return m_wordList; }
    LineList& scoreList() { return m_scores; }
    LineList& settingsList() { return m_settings; }
    LineList& phraseList() { return m_phrases; }
    LineList& adminList() { return m_admins; }

private:
    void runStartUp();
    void loadLists();
    void openEndpoint();
    /// One line for all the data files a stopped start-up lacks, not only the first.
    void tellMissingFiles();

    BotSeams m_seams;
    std::function<void()> m_beforeEvent;
    platform::SocketLibrary m_sockets;

    LineList m_dictionary;
    LineList m_wordList;
    LineList m_scores;
    LineList m_settings;
    LineList m_phrases;
    LineList m_admins;
    StartupProgress m_progress;

    LocalClock m_clock;
    MonotonicClock m_steadyClock;
    IgnoredSenderNotice m_ignoredSenders;
    ClockSeededRandom m_random;
    QtWordTimer Timer1;
    Game m_game;
    std::unique_ptr<TUDP> ChatUDP;
};

/*
 * Runs the bot's start-up and its guarded event entry. The constructor fills each line list with
 * its initial text and hands the lists and the outside seams to the game. startUp then loads the
 * files, prepares the dictionary and scores, applies the settings and opens the UDP endpoint.
 * m_progress records how far loading and applying got, so later saves and the missing-files note
 * can judge what was read. Incoming datagrams and Timer1 ticks end in the game's handlers after
 * the before-event hook.
 */
#include "ui/bot.h"

#include <QDir>

#include <filesystem>
#include <ostream>
#include <system_error>
#include <vector>

#include "data/data_files.h"
#include "data/file_save.h"
#include "data/settings_file.h"
#include "data/utf8_check.h"
#include "link/UDP.h"
#include "platform/error_report.h"
#include "ui/installed_paths.h"
#include "ui/startup_notes.h"

// Timer1's callback goes through guardedEntry, so each tick syncs the boxes and has its throws
// reported.
Bot::Bot(const BotSeams& seams)
    : m_seams(seams),
      m_dictionary(data_files::kDictionaryInitial),
      m_wordList(data_files::kWordListInitial),
      m_scores(data_files::kScoresInitial),
      m_settings(data_files::kSettingsInitial),
      m_phrases(data_files::kPhrasesInitial),
      m_admins(data_files::kAdminsInitial),
      m_ignoredSenders(seams.log, m_steadyClock),
      Timer1([this] { guardedEntry([this] { Timer1Timer(); }); }),
      m_game(GameData{m_dictionary, m_wordList, m_scores, m_phrases, m_admins, data_files::kScores},
             GameSeams{seams.settings, m_random, Timer1, seams.window, m_clock, m_ignoredSenders}) {
}

Bot::~Bot() {
    destroyEndpoint();
}

void Bot::setBeforeEvent(std::function<void()> beforeEvent) {
    m_beforeEvent = std::move(beforeEvent);
}

// A throw from runStartUp stops at guardedEntry. The admins flag, set by the last of the six
// loads, is false whenever loading stopped early, and only then are missing files listed. Returns
// true only when the endpoint exists and its handle opened.
bool Bot::startUp() {
    guardedEntry([this] { runStartUp(); });
    if (!m_progress.admins) {
        tellMissingFiles();
    }
    return ChatUDP && ChatUDP->handle() != -1;
}

void Bot::tellMissingFiles() {
    std::vector<std::string> missing;
    for (const char* file : data_files::kAll) {
        std::error_code error;
        // A file counts as missing only when the check itself succeeded; a file whose existence
        // cannot be checked is not listed.
        if (!std::filesystem::exists(file, error) && !error) {
            missing.emplace_back(file);
        }
    }
    if (!missing.empty()) {
        m_seams.log << startup_notes::missingFiles(QDir::currentPath().toStdString(), missing,
                                                   installed_paths::shippedData())
                    << std::endl;
    }
}

// Each step depends on the one before: a throw in loadLists leaves settingsApplied false and opens
// no endpoint, so startUp returns false and SaveAll keeps off the settings file.
void Bot::runStartUp() {
    loadLists();
    // Now, while nobody waits for an answer, rather than at the first guess.
    m_game.dictionary().prepare();
    m_game.scores().prepare();

    ApplySettings(m_settings, m_seams.settings);
    m_progress.settingsApplied = true;

    // The port is read from the settings just applied, so the endpoint must open after
    // ApplySettings.
    openEndpoint();
    m_game.state().UsedWords = " ";
}

void Bot::loadLists() {
    struct Step {
        LineList& list;
        const char* file;
        bool& loaded;
    };
    // This is the load order; a throw stops at that file and leaves its flag and every later flag
    // false.
    const Step steps[] = {
        {m_dictionary, data_files::kDictionary, m_progress.dictionary},
        {m_wordList, data_files::kWordList, m_progress.wordList},
        {m_scores, data_files::kScores, m_progress.scores},
        {m_settings, data_files::kSettings, m_progress.settings},
        {m_phrases, data_files::kPhrases, m_progress.phrases},
        {m_admins, data_files::kAdmins, m_progress.admins},
    };
    // A save cut short by a crash or a kill leaves its temporary file; no save runs yet.
    for (const char* file : {data_files::kDictionary, data_files::kScores, data_files::kSettings,
                             data_files::kPhrases, data_files::kAdmins}) {
        file_save::removeLeftovers(file);
    }
    std::string shortReads;
    const auto reportShortReads = [&] {
        if (!shortReads.empty()) {
            m_seams.report.report(shortReads);
        }
    };
    // On a throw, the short reads found so far are reported before the error goes on, so they are
    // not lost.
    for (const Step& step : steps) {
        try {
            step.list.Load(step.file);
        } catch (...) {
            reportShortReads();
            throw;
        }
        step.loaded = true;
        // Read as it stands, but an editor's UTF-8 would give garbage without a word.
        if (utf8_check::looksLikeUtf8(step.list.Text())) {
            m_seams.log << utf8_check::conversionHint(step.file) << std::endl;
        }
        // Example: a zero byte at offset 120 leaves only the bytes before it read. All such notes
        // are joined, one per line, into a single report.
        if (step.list.shortAt()) {
            shortReads += shortReads.empty() ? "" : "\n";
            shortReads += "File \"" + step.list.shortFile() + "\" holds a zero byte at offset " +
                          std::to_string(*step.list.shortAt()) +
                          ": only the part before it was read, and the bot will not save over the "
                          "file. Mend the file and restart the bot.";
        }
    }
    reportShortReads();
}

void Bot::openEndpoint() {
    // The handler forwards datagrams to DatReceived, and the game is linked before opening, so it
    // holds the endpoint even when opening fails.
    ChatUDP = std::make_unique<TUDP>(m_sockets, m_seams.report);
    ChatUDP->OnDataReceived = [this](TUDP& Sender, const std::string& Data,
                                     const std::string& FromIP,
                                     int Port) { DatReceived(Sender, Data, FromIP, Port); };
    m_game.setLink(ChatUDP.get());

    ChatUDP->SetLocalPort(static_cast<std::uint16_t>(m_seams.settings.portValue()));
    ChatUDP->Open();
    // A handle of -1 means the socket did not open.
    if (ChatUDP->handle() == -1) {
        // Not in the endpoint's silence: an operator whose bot hears nothing must learn why.
        m_seams.report.report(
            startup_notes::listenFailure(ChatUDP->LocalPort(), ChatUDP->openError()));
    } else {
        m_seams.log << startup_notes::listening(
                           startup_notes::boundPort(ChatUDP->handle(), ChatUDP->LocalPort()),
                           QDir::currentPath().toStdString())
                    << std::endl;
    }
}

void Bot::destroyEndpoint() {
    // The game drops its pointer first, so it never holds the endpoint while that is destroyed.
    m_game.setLink(nullptr);
    ChatUDP.reset();
}

void Bot::guardedEntry(const std::function<void()>& handler) {
    // The hook runs inside the guard, so a throw while syncing the boxes is reported like one from
    // the handler.
    platform::guarded(m_seams.report, [&] {
        if (m_beforeEvent) {
            m_beforeEvent();
        }
        handler();
    });
}

void Bot::DatReceived(TUDP&, const std::string& Data, const std::string& FromIP, int Port) {
    // Syncs the boxes before the game reads the datagram.
    if (m_beforeEvent) {
        m_beforeEvent();
    }
    m_game.DatReceived(Data, FromIP, Port);
}

void Bot::Timer1Timer() {
    m_game.Timer1Timer();
}

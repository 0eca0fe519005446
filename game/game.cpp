/*
 * Runs the word game from received datagrams and word-timer ticks. DatReceived drops datagrams
 * from senders other than the known peer and keeps only channel-message packets. It then offers
 * each message to every rule in rules() order and runs the action of each rule whose condition
 * holds. The actions change the shared GameState and the score table, check guesses against the
 * dictionary, and answer through send, which does nothing until setLink gives an endpoint.
 * Timer1Timer sets the timer's next period, ends a game after enough idle words, and otherwise
 * announces the next word through NextWord and takeWord.
 */
#include "game/game.h"

#include "data/intconv.h"
#include "data/linelist.h"
#include "data/operator_settings.h"
#include "data/phrases.h"
#include "data/text.h"
#include "game/commands.h"
#include "game/guess.h"

Game::Game(const GameData& data, const GameSeams& seams)
    : m_data(data),
      m_seams(seams),
      m_scores(data.scores, data.scoresFile),
      m_dictionary(data.dictionary) {}

const std::array<Game::Rule, 11>& Game::rules() {
    // Built once, on the first call. Every matching rule runs, and each condition is checked after
    // the earlier actions have run. That is why the refusals come before start and stop: if stop
    // came first, a !стоп that ends the game would then also be refused.
    static const std::array<Rule, 11> kRules{{
        {"start refused", &Game::startRefusedApplies, &Game::startRefused},
        {"stop refused", &Game::stopRefusedApplies, &Game::stopRefused},
        {"start", &Game::startApplies, &Game::start},
        {"guess", &Game::guessApplies, &Game::guess},
        {"stop", &Game::stopApplies, &Game::stop},
        {"standings", &Game::standingsApplies, &Game::standings},
        {"hide window", &Game::hideApplies, &Game::hide},
        {"show window", &Game::showApplies, &Game::show},
        {"skip", &Game::skipApplies, &Game::skip},
        {"credits", &Game::creditsApplies, &Game::credits},
        {"own address", &Game::ownAddressApplies, &Game::ownAddress},
    }};
    return kRules;
}

void Game::DatReceived(std::string_view data, const std::string& FromIP, int Port) {
    // Once a peer is known, only datagrams from the link's remote host and port go further;
    // without a link, every sender passes.
    if (m_state.PeerKnown && m_link &&
        (FromIP != m_link->RemoteHost() || Port != m_link->RemotePort())) {
        m_seams.ignoredSenders.ignored(FromIP, Port, m_link->RemoteHost(), m_link->RemotePort());
        return;
    }
    // The sender of the first datagram becomes the link's remote endpoint.
    if (!m_state.PeerKnown) {
        if (m_link) {
            m_link->setRemote(FromIP, static_cast<std::uint16_t>(Port));
        }
        m_state.PeerKnown = true;
    }
    if (UnpackInt(data.substr(0, 4)) != kChannelMessageType) {
        return;
    }
    const ChatMessage m = extractChatMessage(data);
    m_seams.window.setLastMessage("[" + m_seams.clock.timeOfDay() + "] " + m.Nick + " (" +
                                  m.Address + ")" + " in " + m.Channel + ": " + m.Text);
    // Any message in the game channel counts as play and resets the idle count. The exception is
    // the bot's own announcement of the current word, recognised by its text or by the address
    // that ownAddress recorded.
    if (m.Text != AnnounceText(m_data.phrases, m_state.CurrentWord) && inGameChannel(m) &&
        m.Address != m_state.BotAddress) {
        m_state.IdleWords = 0;
    }
    for (const Rule& rule : rules()) {
        if ((this->*rule.applies)(m)) {
            (this->*rule.act)(m);
        }
    }
}

// With the flag off, anyone may use the command. With it on, only a non-empty nick that matches a
// line of the admins list, ignoring case, may.
bool Game::CommandAllowed(AdminFlag flag, std::string_view nick) const {
    if (!m_seams.settings.adminsOnly(flag)) {
        return true;
    }
    if (nick.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < m_data.admins.Count(); ++i) {
        if (text::equalsIgnoringCase(m_data.admins.Get(i), nick)) {
            return true;
        }
    }
    return false;
}

// ---- shared pieces

void Game::send(std::string_view text) {
    if (m_link) {
        m_link->SendText(ChannelPacket(m_seams.settings.channel(), text));
    }
}

void Game::setTopic(std::string_view topic) {
    if (m_link) {
        m_link->SendText(TypedPacket(m_seams.settings.channel(), topic, kTopicType));
    }
}

std::string Game::phrase(std::size_t n) const {
    return ::phrase(m_data.phrases, n);
}

std::string Game::drawWord() {
    const std::size_t count = m_data.wordList.Count();
    return m_data.wordList.Get(count == 0 ? 0 : m_seams.random.index(count));
}

bool Game::inGameChannel(const ChatMessage& m) const {
    return m.Channel == m_seams.settings.channel();
}

bool Game::is(const ChatMessage& m, std::string_view command) const {
    return m.Text == command && inGameChannel(m);
}

// ---- conditions, in rule order

bool Game::startRefusedApplies(const ChatMessage& m) const {
    return is(m, commands::kStart) && m_state.GameRunning;
}
bool Game::stopRefusedApplies(const ChatMessage& m) const {
    return is(m, commands::kStop) && !m_state.GameRunning;
}
bool Game::startApplies(const ChatMessage& m) const {
    return is(m, commands::kStart) && !m_state.GameRunning;
}
bool Game::guessApplies(const ChatMessage& m) const {
    // Passes for a guess built only from the current word's letters, other than the word itself,
    // with at least three bytes; whether it is a real word is decided in guess.
    return FitsLetters(m_state.CurrentWord, m.Text) && m_state.GameRunning && inGameChannel(m) &&
           m.Text.size() >= 3 && ScoreTable::acceptsNick(m.Nick);
}
bool Game::stopApplies(const ChatMessage& m) const {
    return is(m, commands::kStop) && m_state.GameRunning;
}
bool Game::standingsApplies(const ChatMessage& m) const {
    return is(m, commands::kStandings);
}
bool Game::hideApplies(const ChatMessage& m) const {
    // Hiding and showing obey the owner's nick in any channel, with no game or admin check.
    return m.Text == commands::kHide && m.Nick == m_seams.settings.ownerNick();
}
bool Game::showApplies(const ChatMessage& m) const {
    return m.Text == commands::kShow && m.Nick == m_seams.settings.ownerNick();
}
bool Game::skipApplies(const ChatMessage& m) const {
    return is(m, commands::kSkip) && m_state.GameRunning && ScoreTable::acceptsNick(m.Nick);
}
bool Game::creditsApplies(const ChatMessage& m) const {
    return is(m, commands::kCredits);
}
bool Game::ownAddressApplies(const ChatMessage& m) const {
    // Compares against the announcement of whatever word is current when this last rule is
    // reached.
    return is(m, AnnounceText(m_data.phrases, m_state.CurrentWord));
}

// ---- game control

void Game::startRefused(const ChatMessage&) {
    send(phrase(0));
}

void Game::stopRefused(const ChatMessage&) {
    send(phrase(1));
}

void Game::start(const ChatMessage& m) {
    if (!CommandAllowed(AdminFlag::Start, m.Nick)) {
        send(phrase(7));
        return;
    }
    // stop does not switch the timer off; Timer1Timer announces nothing while no game runs.
    m_seams.timer.switchOn();
    m_state.IdleWords = 0;
    m_state.GameRunning = true;
    send(m.Nick + phrase(13));
    m_seams.random.seedFromClock();
    const std::string word = drawWord();
    send(phrase(2) + "[url]" + word + "[/url]");
    takeWord(word, phrase(2));
}

void Game::stop(const ChatMessage& m) {
    if (!CommandAllowed(AdminFlag::Stop, m.Nick)) {
        send(phrase(7));
        return;
    }
    m_state.GameRunning = false;
    send(m.Nick + phrase(6));
}

void Game::skip(const ChatMessage& m) {
    if (!CommandAllowed(AdminFlag::Sled, m.Nick)) {
        send(phrase(7));
        return;
    }
    const std::int32_t penalty = m_seams.settings.skipPenaltyValue();
    // The penalty reaches the score table through Wri, like points. The next word then replaces
    // the current one, and the timer restarts its period.
    m_scores.Wri(m.Nick, penalty);
    send(m.Nick + " " + m_seams.settings.skipPenalty() + phrase(10));
    m_seams.timer.restart();
    NextWord();
}

// ---- guesses

void Game::guess(const ChatMessage& m) {
    // Any guess that passed guessApplies counts as play, whether or not it is accepted.
    m_state.IdleWords = 0;
    const std::string& word = m_state.CurrentWord;
    // UsedWords starts as " " and gets each accepted word plus a space, so " word " finds a
    // repeat, ignoring case.
    const std::string marked = " " + m.Text + " ";
    bool accepted = false;
    switch (m_seams.settings.pieces()) {
        case Pieces::Forbidden:
            // Forbidden: the guess must also not occur anywhere inside the current word.
            accepted = !text::contains(word, m.Text) && m_dictionary.contains(m.Text) &&
                       !text::containsIgnoringCase(m_state.UsedWords, marked);
            break;
        case Pieces::Allowed:
            // Allowed: any piece is fine except the word without its first and last byte, e.g.
            // "lane" from "planet". A word under two bytes compares against an empty view, which a
            // guess of three or more bytes never equals.
            accepted =
                m_dictionary.contains(m.Text) &&
                !text::containsIgnoringCase(m_state.UsedWords, marked) &&
                m.Text != (word.size() < 2 ? std::string_view()
                                           : std::string_view(word).substr(1, word.size() - 2));
            break;
        case Pieces::Neither:
            break;
    }
    if (!accepted) {
        return;
    }
    m_scores.Sort();
    const std::int32_t points = pointsFor(m.Text.size(), m_seams.settings.powerPoints());
    m_scores.Wri(m.Nick, points);
    send(m.Nick + phrase(3) + intToStr(points) + "! " + m.Nick + std::string(commands::kTotal) +
         intToStr(m_scores.ScoreOf(m.Nick)) + phrase(4) +
         intToStr(static_cast<std::int64_t>(m_scores.PlaceOf(m.Nick)) + 1) + phrase(5));
    m_state.UsedWords += m.Text + " ";
}

// ---- standings

void Game::standings(const ChatMessage& m) {
    if (!CommandAllowed(AdminFlag::Stat, m.Nick)) {
        send(phrase(7));
        return;
    }
    constexpr std::size_t kShown = 10;
    // Over ten entries, a header phrase goes first, and only the first ten after sorting are
    // shown, without padding.
    const bool many = m_scores.entries().size() > kShown;
    if (many) {
        send(phrase(8));
    }
    m_scores.Sort();
    const auto entries = m_scores.entries();
    std::size_t width = 0;
    // Width is raised only when a name is longer than the current width, and then to that length
    // plus six. With "abcde" sorted before "ab", width becomes 11 and stays there, so the pads are
    // 6 and 9.
    for (const auto& e : entries) {
        if (width < e.name.size()) {
            width = e.name.size() + 6;
        }
    }
    const std::size_t shown = many ? kShown : entries.size();
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& e = entries[i];
        const std::size_t pad = many || width <= e.name.size() ? 0 : width - e.name.size();
        send(e.name + ">" + std::string(pad, ' ') + " " + intToStr(e.score) + phrase(9));
    }
}

// ---- the window, credits, own address

void Game::hide(const ChatMessage&) {
    m_seams.window.hideWindow();
}

void Game::show(const ChatMessage&) {
    m_seams.window.showWindow();
}

void Game::credits(const ChatMessage&) {
    send(commands::kCreditsLine);
}

void Game::ownAddress(const ChatMessage& m) {
    // Recorded from the message whose text is the current announcement, so the idle check in
    // DatReceived can leave out the bot's own lines.
    m_state.BotAddress = m.Address;
}

// ---- the word timer

void Game::NextWord() {
    const std::string word = drawWord();
    // The chat gets phrase 11 and the topic gets phrase 12; start uses phrase 2 for both.
    send(phrase(11) + " [url]" + word + "[/url]");
    takeWord(word, phrase(12));
}

void Game::takeWord(const std::string& word, const std::string& topicPhrase) {
    m_state.CurrentWord = word;
    // A fresh word begins with no accepted guesses. The leading space lets " word " match even the
    // first word appended.
    m_state.UsedWords = " ";
    if (m_seams.settings.wordInTopic()) {
        setTopic(topicPhrase + " " + m_state.CurrentWord);
    }
}

void Game::Timer1Timer() {
    // The product is taken in 32 bits as an unsigned count: a negative interval means weeks.
    const auto seconds = static_cast<std::uint32_t>(m_seams.settings.intervalValue());
    // Example: an interval of 30 gives a period of 30000 ms.
    m_seams.timer.setPeriod(seconds * 1000u);
    // With wordsUntilStop 3 and no play, three ticks each give a word and raise IdleWords to 3,
    // and the fourth tick stops the game. A value of 0 stops it on the first tick.
    if (m_state.GameRunning && m_seams.settings.wordsUntilStopValue() <= m_state.IdleWords) {
        send(phrase(14));
        m_state.GameRunning = false;
        m_state.IdleWords = 0;
    }
    if (m_state.GameRunning) {
        NextWord();
        m_state.IdleWords = saturatingAdd(m_state.IdleWords, 1);
    }
}

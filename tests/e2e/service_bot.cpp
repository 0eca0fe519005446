/*
 * Prepares the daemon bot's working folder as the service does. The constructor first writes the
 * dictionary, a list holding only «кинолог» and the scores, each through cp. It then runs the
 * given prepare-instance program in that folder, with the shipped-data path, the chosen UDP port
 * and the caller's settings in its environment, and starts the bot only if the script exits with 0
 * within 10 s. wordsOfKinolog builds three-letter words from that word's letters for such a
 * dictionary.
 */
#include "tests/e2e/service_bot.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <stdexcept>

#include "tests/support/cp1251.h"
#include "tests/support/loopback_socket.h"

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

ServiceBot::ServiceBot(const std::string& prepareInstance, const std::string& defaults,
                       const std::vector<std::pair<std::string, std::string>>& environment,
                       const std::string& scores, const std::string& dictionary)
    : port(freeUdpPort()) {
    bot.writeFile("slova.txt", cp(dictionary));
    bot.writeFile("spisok.txt", cp("кинолог\r\n"));
    bot.writeFile("scores.txt", cp(scores));
    QProcess prepare;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BUKVOMES_DEFAULTS"), q(defaults));
    env.insert(QStringLiteral("BOT_PORT"), q(std::to_string(port)));
    // Caller pairs are inserted after the fixed ones, so a pair with the same name, BOT_PORT
    // included, replaces the fixed value.
    for (const auto& [name, value] : environment) {
        env.insert(q(name), q(value));
    }
    prepare.setProcessEnvironment(env);
    prepare.setWorkingDirectory(q(bot.folder()));
    prepare.start(q(prepareInstance), {});
    if (!prepare.waitForFinished(10000) || prepare.exitCode() != 0) {
        throw std::runtime_error("prepare-instance failed: " +
                                 prepare.readAllStandardError().toStdString());
    }
    bot.start();
}

std::vector<std::string> wordsOfKinolog(std::size_t count) {
    const std::vector<std::string> letters = {"к", "и", "н", "о", "л", "г"};
    std::vector<std::string> words;
    for (const auto& a : letters) {
        for (const auto& b : letters) {
            for (const auto& c : letters) {
                const std::string w = a + b + c;
                // A word made of three different letters qualifies, and so do оло and оно, because
                // о occurs twice in кинолог. Any word that is a substring of кинолог is still
                // dropped. For example, the first candidate "кин" is dropped and "кио" is the
                // first word kept. The loops run to the end even after count is reached.
                const bool once = a != b && b != c && a != c;
                if ((once || w == "оло" || w == "оно") &&
                    std::string("кинолог").find(w) == std::string::npos && words.size() < count) {
                    words.push_back(w);
                }
            }
        }
    }
    return words;
}

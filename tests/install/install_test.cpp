// The install as a desktop user meets it: everything installed into a temporary prefix, then
// the command of the installed desktop entry started with a temporary home, as a menu starts it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>

#include "link/packet.h"
#include "tests/support/cp1251.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/process_output.h"

namespace {

using namespace std::chrono_literals;

// The six data files the install ships, which the desktop command puts into a user's folder; each
// test compares them byte for byte.
const char* const kSix[] = {"slova.txt",    "spisok.txt", "scores.txt",
                            "settings.txt", "Fraz.txt",   "Admins.txt"};

// An unreadable file reads as "<missing>", so a missing file never equals an empty one.
std::string readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
}

void writeFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The path of a data file in the source tree, which the build passes in as a macro.
QString shipped(const char* name) {
    return QStringLiteral(BUKVOMES_SOURCE_DEFAULTS "/") + QString::fromUtf8(name);
}

/// The value of a key of the desktop entry's main group, without the quotes of Exec.
QString entryValue(const std::string& entry, const std::string& key) {
    // Searching for "\n" + key + "=" matches only a key at the start of a line.
    const auto at = entry.find("\n" + key + "=");
    if (at == std::string::npos) {
        return {};
    }
    // Skips the newline and the "=": for "Exec", "\nExec=" is 6 characters, which is key.size() +
    // 2.
    const auto start = at + key.size() + 2;
    // On the last line, find gives npos, so substr takes the rest of the text.
    QString value = QString::fromStdString(entry.substr(start, entry.find('\n', start) - start));
    // Quotes are removed only when they enclose the whole value.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
        value.endsWith(QLatin1Char('"'))) {
        value = value.mid(1, value.size() - 2);
    }
    return value;
}

class DesktopInstall : public ::testing::Test {
protected:
    // Installs the build tree into the temporary prefix with cmake --install, waiting up to two
    // minutes. The output is merged so that a failure shows it.
    void SetUp() override {
        ASSERT_TRUE(prefix.isValid() && runtime.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(CMAKE_COMMAND_PATH),
                      {QStringLiteral("--install"), QStringLiteral(BUKVOMES_BUILD_DIR),
                       QStringLiteral("--prefix"), prefix.path()});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    }

    QString installed(const QString& relative) const { return prefix.filePath(relative); }

    // Both temporary directories are removed together with the fixture.
    QTemporaryDir prefix;
    QTemporaryDir runtime;
};

TEST_F(DesktopInstall, PutsEveryProgramAndTheShippedDataInPlace) {
    // Every program must be installed and executable.
    for (const char* program : {"bukvomes", "bukvomesd", "bukvomes-desktop", "chathost", "wordlist",
                                "ircbridge", "xmppbridge"}) {
        SCOPED_TRACE(program);
        EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/") + QString::fromUtf8(program)))
                        .isExecutable());
    }
    for (const char* name : kSix) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readFile(installed(QStringLiteral("share/bukvomes/defaults/") +
                                     QString::fromUtf8(name))),
                  readFile(shipped(name)));
    }
    const std::string entry =
        readFile(installed(QStringLiteral("share/applications/bukvomes.desktop")));
    // Exec must be the absolute path of the installed desktop program, so a menu starts it without
    // any PATH.
    EXPECT_EQ(entryValue(entry, "Exec"), installed(QStringLiteral("bin/bukvomes-desktop")));
    EXPECT_EQ(entryValue(entry, "TryExec"), entryValue(entry, "Exec"));

    // The help of an installed program points at the install's own data and README.
    const QString prefixPath = QDir(prefix.path()).canonicalPath();
    for (const char* program : {"bukvomes", "bukvomesd"}) {
        SCOPED_TRACE(program);
        QProcess help;
        help.start(installed(QStringLiteral("bin/") + QString::fromUtf8(program)),
                   {QStringLiteral("--help")});
        ASSERT_TRUE(help.waitForFinished(30000));
        const std::string out = help.readAllStandardOutput().toStdString();
        // The newline on each side makes the path fill the whole line, not just part of it.
        EXPECT_NE(out.find("\nThe shipped ones: " + prefixPath.toStdString() +
                           "/share/bukvomes/defaults\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("\nREADME: " + prefixPath.toStdString() +
                           "/" BUKVOMES_INSTALL_DOCDIR "/README.md\n"),
                  std::string::npos)
            << out;
    }
}

// The entry's command makes the user's folder, copies only the files missing there and starts
// the bot in it. The test's own settings file, written first, gives the bot a free port and
// must survive, as must the scores.
TEST_F(DesktopInstall, TheEntryStartsTheBotInTheUsersOwnFolder) {
    const std::string entry =
        readFile(installed(QStringLiteral("share/applications/bukvomes.desktop")));
    const QString command = entryValue(entry, "Exec");
    ASSERT_FALSE(command.isEmpty()) << entry;

    struct Row {
        const char* name;
        bool dataHomeSet;
    };
    // One row leaves XDG_DATA_HOME unset, so the folder lies under ~/.local/share; the other sets
    // it to a folder of its own.
    for (const Row row : {Row{"in ~/.local/share", false}, Row{"in $XDG_DATA_HOME", true}}) {
        SCOPED_TRACE(row.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString dataHome = row.dataHomeSet ? home.filePath(QStringLiteral("data"))
                                                 : home.filePath(QStringLiteral(".local/share"));
        const QString folder = dataHome + QStringLiteral("/bukvomes");
        // The folder is made in advance so the test's settings and scores are there before the bot
        // starts.
        ASSERT_TRUE(QDir().mkpath(folder));
        const std::uint16_t port = freeUdpPort();
        std::string settings = readFile(shipped("settings.txt"));
        // 9 is the length of "Port=1000"; the free port lets the test run next to another
        // instance.
        settings.replace(settings.find("Port=1000"), 9, "Port=" + std::to_string(port));
        writeFile(folder + QStringLiteral("/settings.txt"), settings);
        // A scores line in the code page with CR LF, which must come through untouched.
        writeFile(folder + QStringLiteral("/scores.txt"), cp("7=Аня\r\n"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        // Removed so that a value from the test's own environment cannot steer the row that leaves
        // it unset.
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        if (row.dataHomeSet) {
            env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        }
        // Offscreen lets the desktop program start without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // A sanitizer failure or leak ends the run with 86, so the exit-code check below catches
        // it in sanitized builds.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("exitcode=86:detect_leaks=1"));
        QProcess bot;
        bot.setProcessEnvironment(env);
        // Starting in the root directory means the data can be found only through the user's
        // folder, never through the working directory.
        bot.setWorkingDirectory(QDir::rootPath());
        bot.setReadChannel(QProcess::StandardError);
        bot.start(command, {});
        ASSERT_TRUE(bot.waitForStarted(10000));

        // The bot names its port and the canonical folder when it listens, which proves it read
        // this folder's settings.
        const std::string listening = "Listening on UDP port " + std::to_string(port) +
                                      ", data in " + QDir(folder).canonicalPath().toStdString() +
                                      "\n";
        const std::string errors = readErrorsUntil(bot, listening, 60s);
        ASSERT_NE(errors.find(listening), std::string::npos) << errors;

        LoopbackSocket host;
        // A chat command from a made-up player. The fixed answer shows that the bot is running and
        // replying on the port.
        host.sendTo(port, channelMessagePacket({"probe", "10.0.0.9", cp("слова"), cp("!авторы")}));
        const auto answer = host.receive(10s);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->bytes,
                  ChannelPacket(cp("слова"), cp("Игра \"Буквомес\" v2.3. Разработчики ZUR и "
                                                "Mirtel. Автор идеи tovrik48")));

        // settings and scores must keep the test's contents, and the four files that were missing
        // must equal the shipped ones.
        for (const char* name : kSix) {
            SCOPED_TRACE(name);
            const std::string now = readFile(folder + QLatin1Char('/') + QString::fromUtf8(name));
            const std::string expected = std::string(name) == "settings.txt" ? settings
                                         : std::string(name) == "scores.txt"
                                             ? cp("7=Аня\r\n")
                                             : readFile(shipped(name));
            EXPECT_EQ(now, expected);
        }
        // terminate asks the bot to stop; it must then exit with 0.
        bot.terminate();
        ASSERT_TRUE(bot.waitForFinished(30000));
        EXPECT_EQ(bot.exitCode(), 0) << errors << bot.readAllStandardError().toStdString();
    }
}

// A desktop user may not bind the shipped port 1000. What such a user gets: the window, and
// in it the report that tells why the bot hears nothing and how to change the port.
TEST_F(DesktopInstall, AUserOnTheShippedPortIsToldTheWayOut) {
    // Where the kernel lets unprivileged users bind port 1000, this case cannot happen, so the
    // test is skipped. With the usual 1024 it runs. If the file cannot be opened, the test runs.
    QFile unprivileged(QStringLiteral("/proc/sys/net/ipv4/ip_unprivileged_port_start"));
    if (unprivileged.open(QIODevice::ReadOnly) &&
        unprivileged.readAll().trimmed().toInt() <= 1000) {
        GTEST_SKIP() << "this system lets every user bind port 1000";
    }
    const std::string entry =
        readFile(installed(QStringLiteral("share/applications/bukvomes.desktop")));
    const QString command = entryValue(entry, "Exec");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QStringList program{command};
    // Root could bind port 1000, so the bot runs as uid and gid 65534 through setpriv. The
    // temporary prefix is opened to group and others so that user can read and run the install,
    // and the home is given to that user.
    if (getuid() == 0) {
        // Played by the user nobody, who must reach the install and own nothing else.
        const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                          QFileDevice::ExeOther;
        ASSERT_TRUE(QFile::setPermissions(prefix.path(), open));
        ASSERT_EQ(::chown(home.path().toLocal8Bit().constData(), 65534, 65534), 0);
        program =
            QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                        QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), command};
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    // The runtime directory is the home, which the user running the bot owns.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("exitcode=86:detect_leaks=1"));
    QProcess bot;
    bot.setProcessEnvironment(env);
    bot.setWorkingDirectory(QDir::rootPath());
    bot.start(program.front(), program.mid(1));
    ASSERT_TRUE(bot.waitForStarted(10000));

    // The report names the cause, the rule for ports and the steps in the window that lead out of
    // it.
    const std::string hint =
        "Cannot listen on UDP port 1000: Permission denied. Ports below 1024 need root or the "
        "CAP_NET_BIND_SERVICE capability: set «Порт» to 1024 or more, press «Сохранить» and "
        "start the bot again.\n";
    bot.setReadChannel(QProcess::StandardError);
    const std::string errors = readErrorsUntil(bot, hint, 60s);
    EXPECT_NE(errors.find(hint), std::string::npos) << errors;
    // Nothing was placed in the folder beforehand, so all six files must be the shipped ones even
    // though the bot cannot listen.
    const QString folder = home.filePath(QStringLiteral(".local/share/bukvomes"));
    for (const char* name : kSix) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readFile(folder + QLatin1Char('/') + QString::fromUtf8(name)),
                  readFile(shipped(name)));
    }
    bot.terminate();
    ASSERT_TRUE(bot.waitForFinished(30000));
    EXPECT_EQ(bot.exitCode(), 0) << errors;
}

// The units are read by systemd as installed: they must name the installed programs, and
// systemd-analyze must have nothing to say of them (an unknown key is only a warning to it).
TEST_F(DesktopInstall, TheServiceUnitsNameTheInstalledProgramsAndSystemdAcceptsThem) {
    // The units are copied under the instance name "check", so systemd-analyze verifies them as
    // concrete instances.
    QTemporaryDir units;
    for (const char* unit : {"bukvomes", "bukvomes-ircbridge", "bukvomes-xmppbridge"}) {
        const std::string text =
            readFile(installed(QStringLiteral("lib/systemd/system/") + QString::fromUtf8(unit) +
                               QStringLiteral("@.service")));
        writeFile(units.filePath(QString::fromUtf8(unit) + QStringLiteral("@check.service")), text);
    }
    const std::string bot =
        readFile(installed(QStringLiteral("lib/systemd/system/bukvomes@.service")));
    // ExecStart must be exactly the installed daemon, with nothing after it on the line.
    EXPECT_NE(
        bot.find("\nExecStart=" + installed(QStringLiteral("bin/bukvomesd")).toStdString() + "\n"),
        std::string::npos);
    // systemd counts the bot started only once it says it listens.
    EXPECT_NE(bot.find("\nType=notify\n"), std::string::npos);
    // The preparing step runs before the daemon and must be installed as an executable.
    EXPECT_NE(
        bot.find("\nExecStartPre=" +
                 installed(QStringLiteral("libexec/bukvomes/prepare-instance")).toStdString() +
                 "\n"),
        std::string::npos);
    EXPECT_TRUE(
        QFileInfo(installed(QStringLiteral("libexec/bukvomes/prepare-instance"))).isExecutable());
    for (const char* bridge : {"ircbridge", "xmppbridge"}) {
        SCOPED_TRACE(bridge);
        const QString name = QString::fromUtf8(bridge);
        // The bridges take arguments, so the installed path must be followed by a space.
        EXPECT_NE(readFile(installed(QStringLiteral("lib/systemd/system/bukvomes-") + name +
                                     QStringLiteral("@.service")))
                      .find("\nExecStart=" +
                            installed(QStringLiteral("bin/") + name).toStdString() + " "),
                  std::string::npos);
    }
    // The bot answers only the first chat host it hears: an instance has one bridge.
    for (const auto& [unit, other] :
         {std::pair{"xmppbridge", "ircbridge"}, std::pair{"ircbridge", "xmppbridge"}}) {
        SCOPED_TRACE(unit);
        // Each bridge unit names the other bridge of the same instance in Conflicts.
        EXPECT_NE(readFile(installed(QStringLiteral("lib/systemd/system/bukvomes-") +
                                     QString::fromUtf8(unit) + QStringLiteral("@.service")))
                      .find(std::string("\nConflicts=bukvomes-") + other + "@%i.service\n"),
                  std::string::npos);
    }

    QProcess verify;
    verify.setProcessChannelMode(QProcess::MergedChannels);
    // The working directory is the copy directory, so the bare unit names given below are found
    // there.
    verify.setWorkingDirectory(units.path());
    verify.start(QStringLiteral("systemd-analyze"),
                 {QStringLiteral("verify"), QStringLiteral("--man=no"),
                  QStringLiteral("bukvomes@check.service"),
                  QStringLiteral("bukvomes-ircbridge@check.service"),
                  QStringLiteral("bukvomes-xmppbridge@check.service")});
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), 0);
    // Any warning makes the output non-empty, so an unknown key fails the test even though the
    // exit code is 0.
    EXPECT_EQ(verify.readAll().toStdString(), "");
}

}  // namespace

// The Debian package that scripts/package.sh builds (scripts/test.sh hands it over in
// BUKVOMES_DEB): what it holds, what it depends on, what lintian says of it, and, on a
// machine that may be changed, that it installs, plays a game and goes again.
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/loopback_socket.h"
#include "tests/support/process_output.h"

namespace {

using namespace std::chrono_literals;

// A finished process: its exit code (or -1 when it could not start, timed out or did not exit
// normally) and both of its outputs.
struct Outcome {
    int status = -1;
    std::string out;
    std::string errors;
};

// Starts the program with the given environment and folder, writes the input to its stdin and
// closes it, then waits up to ten minutes.
Outcome run(const QString& program, const QStringList& arguments, const std::string& input = "",
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
            const QString& folder = {}) {
    QProcess process;
    process.setProcessEnvironment(env);
    if (!folder.isEmpty()) {
        process.setWorkingDirectory(folder);
    }
    process.start(program, arguments);
    // A program that cannot be started within 30 s gives status -1 and an error naming it.
    if (!process.waitForStarted(30000)) {
        return {-1, "", "cannot start " + program.toStdString()};
    }
    process.write(input.data(), static_cast<qint64>(input.size()));
    // Closing stdin lets a program that reads input to its end stop waiting for more.
    process.closeWriteChannel();
    // Installing may wait for the package manager's lock or fetch a missing dependency.
    const bool finished = process.waitForFinished(600000);
    // A crash and a timeout both give -1, so status 0 always means a normal exit with code 0.
    return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// Splits text on newlines without an empty line after a trailing one: "a\nb\n" gives a and b,
// "a\n\nb" keeps the empty middle line, and empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        // With no newline left, end is npos, so substr takes the rest and start jumps to the end.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

class Package : public ::testing::Test {
protected:
    // Every test is skipped when no package path is set, and fails when the path is not a regular
    // file.
    void SetUp() override {
        const char* deb = std::getenv("BUKVOMES_DEB");
        if (deb == nullptr || *deb == '\0') {
            GTEST_SKIP() << "no package given: scripts/test.sh builds one with scripts/package.sh "
                            "and names it in BUKVOMES_DEB";
        }
        path = QString::fromUtf8(deb);
        ASSERT_TRUE(QFileInfo(path).isFile()) << deb;
    }

    // One control field of the package, with trailing newlines cut. Empty or all-newline output
    // gives "", because npos + 1 wraps to 0.
    std::string field(const char* name) const {
        const Outcome r = run(QStringLiteral("dpkg-deb"),
                              {QStringLiteral("--field"), path, QString::fromUtf8(name)});
        EXPECT_EQ(r.status, 0) << r.errors;
        return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
    }

    QString path;
};

TEST_F(Package, HoldsEveryProgramWithItsPageItsDataTheEntryAndTheUnitsAllOwnedByRoot) {
    const Outcome listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), path});
    ASSERT_EQ(listing.status, 0) << listing.errors;
    std::vector<std::string> files;
    for (const std::string& line : lines(listing.out)) {
        SCOPED_TRACE(line);
        // Every entry's owner and group must read root/root.
        EXPECT_NE(line.find(" root/root "), std::string::npos);
        // Listed paths begin with "./"; keeping everything from the slash gives an absolute path.
        files.push_back(line.substr(line.find(" ./") + 2));
        // Only regular files (modes starting with '-') under /usr/bin must be mode 0755.
        if (line.starts_with('-') && files.back().starts_with("/usr/bin/")) {
            EXPECT_TRUE(line.starts_with("-rwxr-xr-x"));
        }
    }
    std::vector<std::string> wanted;
    // BUKVOMES_PROGRAMS is space-separated, and the added space ends each name with one. So "a b "
    // gives a, then b, and the erase after b empties the string.
    for (std::string programs = BUKVOMES_PROGRAMS " "; !programs.empty();
         programs.erase(0, programs.find(' ') + 1)) {
        const std::string program = programs.substr(0, programs.find(' '));
        wanted.push_back("/usr/bin/" + program);
        wanted.push_back("/usr/share/man/man1/" + program + ".1.gz");
    }
    // The default data files a new instance starts from.
    for (const char* file : {"slova.txt", "spisok.txt", "scores.txt", "settings.txt", "Fraz.txt",
                             "Admins.txt", "NOTICE"}) {
        wanted.push_back(std::string("/usr/share/bukvomes/defaults/") + file);
    }
    for (const char* file :
         {"/usr/share/applications/bukvomes.desktop",
          "/usr/share/icons/hicolor/scalable/apps/bukvomes.svg",
          "/usr/share/icons/hicolor/256x256/apps/bukvomes.png",
          "/lib/systemd/system/bukvomes@.service",
          "/lib/systemd/system/bukvomes-ircbridge@.service",
          "/lib/systemd/system/bukvomes-xmppbridge@.service", "/usr/lib/sysusers.d/bukvomes.conf",
          "/usr/libexec/bukvomes/prepare-instance", "/usr/share/doc/bukvomes/copyright",
          "/usr/share/doc/bukvomes/changelog.gz", "/usr/share/doc/bukvomes/README.md",
          "/usr/share/doc/bukvomes/instance.env.example"}) {
        wanted.emplace_back(file);
    }
    for (const std::string& file : wanted) {
        EXPECT_NE(std::find(files.begin(), files.end(), file), files.end()) << file;
    }
    // Nothing of the build or the tests comes along.
    for (const std::string& file : files) {
        EXPECT_TRUE(file.starts_with("/usr/") || file.starts_with("/lib/")) << file;
        // No packaged path may contain "test" anywhere.
        EXPECT_EQ(file.find("test"), std::string::npos) << file;
    }
}

TEST_F(Package, DependsOnlyOnWhatTheProgramsNeedAtRunTime) {
    EXPECT_EQ(field("Package"), "bukvomes");
    // The version must equal the one compiled into this test.
    EXPECT_EQ(field("Version"), BUKVOMES_PACKAGE_VERSION);
    const std::string depends = field("Depends");
    // Each run-time dependency is found as a substring of the Depends text.
    for (const char* library : {"libc6", "libqt6core6", "libqt6widgets6", "libqt6network6",
                                "libsystemd0", "libstrophe0", "systemd-sysusers"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    }
    // Build tools, development packages and the chat servers and clients used in testing must
    // appear nowhere in Depends.
    for (const char* buildOrTest :
         {"-dev", "cmake", "ninja", "g++", "gcc ", "clang", "lintian", "ngircd", "inspircd",
          "atheme", "weechat", "prosody", "slixmpp"}) {
        EXPECT_EQ(depends.find(buildOrTest), std::string::npos) << buildOrTest << " in " << depends;
    }
}

TEST_F(Package, LintianFindsNoErrorOrWarning) {
    const Outcome lintian = run(QStringLiteral("lintian"), {path});
    // Its whole say, for whoever reads the test's log.
    std::cout << lintian.out;
    for (const std::string& line : lines(lintian.out)) {
        // Only error and warning tags fail the test; other tags in the output are allowed.
        EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
    }
    // Status 1 is an error found, 2 a run that could not check.
    EXPECT_EQ(lintian.status, 0) << lintian.errors;
}

// Installing changes the machine: its programs, three system users, systemd's units. So this
// runs only on a machine made for it, as CI's is.
TEST_F(Package, InstallsPlaysAGameAsTheServiceWouldAndGoesAgain) {
    const char* ci = std::getenv("CI");
    // Any value other than exactly "true" skips.
    if (ci == nullptr || std::string(ci) != "true") {
        GTEST_SKIP() << "installs into this system: runs only where CI=true (a fresh machine)";
    }
    // Checked after the skip, so runs outside CI skip rather than fail.
    ASSERT_EQ(::geteuid(), 0u) << "installing needs root";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps package scripts from prompting, since stdin is closed at once.
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    const Outcome install = run(QStringLiteral("apt-get"),
                                {QStringLiteral("install"), QStringLiteral("--yes"),
                                 QStringLiteral("--no-install-recommends"), path},
                                "", env);
    ASSERT_EQ(install.status, 0) << install.out << install.errors;

    // getent exits 0 only for an existing user, so the install must have created all three.
    for (const char* user : {"bukvomes", "bukvomes-irc", "bukvomes-xmpp"}) {
        EXPECT_EQ(run(QStringLiteral("getent"), {QStringLiteral("passwd"), QString::fromUtf8(user)})
                      .status,
                  0)
            << user;
    }
    // The daemon's version line must match the built version exactly, newline included.
    EXPECT_EQ(run(QStringLiteral("/usr/bin/bukvomesd"), {QStringLiteral("--version")}).out,
              "bukvomesd " BUKVOMES_PACKAGE_VERSION "\n");

    // The instance's folder, filled and set by the installed script, and the installed bot in
    // it as the unit runs them: as the user bukvomes, with the environment file's settings.
    QTemporaryDir instance;
    ASSERT_TRUE(instance.isValid());
    // Handing the folder to the service user lets the prepare script, run as that user, write in
    // it.
    ASSERT_EQ(
        run(QStringLiteral("chown"), {QStringLiteral("bukvomes:bukvomes"), instance.path()}).status,
        0);
    // A free port chosen for the bot at run time, so it does not clash with a port already bound.
    const std::uint16_t port = freeUdpPort();
    // Built from nothing, so the bot sees only PATH and the unit-style settings, not the test's
    // environment.
    QProcessEnvironment service;
    service.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    service.insert(QStringLiteral("BOT_PORT"), QString::number(port));
    service.insert(QStringLiteral("IRC_CHANNEL"), QStringLiteral("#слова"));
    // setpriv arguments that switch to the service user and group and set its supplementary
    // groups.
    const QStringList asBot{QStringLiteral("--reuid=bukvomes"), QStringLiteral("--regid=bukvomes"),
                            QStringLiteral("--init-groups")};
    const Outcome prepare =
        run(QStringLiteral("setpriv"),
            asBot + QStringList{QStringLiteral("/usr/libexec/bukvomes/prepare-instance")}, "",
            service, instance.path());
    ASSERT_EQ(prepare.status, 0) << prepare.errors;

    QProcess bot;
    bot.setProcessEnvironment(service);
    bot.setWorkingDirectory(instance.path());
    // The bot's status lines are read from stderr.
    bot.setReadChannel(QProcess::StandardError);
    bot.start(QStringLiteral("setpriv"), asBot + QStringList{QStringLiteral("/usr/bin/bukvomesd")});
    ASSERT_TRUE(bot.waitForStarted(10000));
    const std::string listening = "Listening on UDP port " + std::to_string(port);
    // Reads stderr until the listening line appears or 60 s pass; the text read goes into the
    // failure message.
    const std::string errors = readErrorsUntil(bot, listening, 60s);
    ASSERT_NE(errors.find(listening), std::string::npos) << errors;

    // The chat host talks to the bot from another free port and sends three chat lines through
    // stdin.
    const Outcome game = run(QStringLiteral("/usr/bin/chathost"),
                             {QStringLiteral("--bot"), QStringLiteral("127.0.0.1:%1").arg(port),
                              QStringLiteral("--port"), QString::number(freeUdpPort()),
                              QStringLiteral("--nick"), QStringLiteral("Петя")},
                             "!старт\n!авторы\n!стоп\n");
    EXPECT_EQ(game.status, 0) << game.errors;
    // Each expected reply must appear somewhere in the chat host's output.
    for (const char* said : {"слова: Петя начинает игру!", "Составляйте слова из букв слова",
                             "Разработчики ZUR и Mirtel", "Петя: игра остановлена."}) {
        EXPECT_NE(game.out.find(said), std::string::npos) << said << " in\n" << game.out;
    }
    // terminate sends SIGTERM, and the bot must exit with code 0 on it.
    bot.terminate();
    ASSERT_TRUE(bot.waitForFinished(30000));
    EXPECT_EQ(bot.exitCode(), 0) << errors << bot.readAllStandardError().toStdString();

    // Purge removes the package with its configuration, so the program and the unit file must be
    // gone.
    const Outcome purge = run(
        QStringLiteral("apt-get"),
        {QStringLiteral("purge"), QStringLiteral("--yes"), QStringLiteral("bukvomes")}, "", env);
    EXPECT_EQ(purge.status, 0) << purge.out << purge.errors;
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/usr/bin/bukvomesd")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/lib/systemd/system/bukvomes@.service")));
    // The reported status must no longer read as installed.
    EXPECT_NE(run(QStringLiteral("dpkg-query"),
                  {QStringLiteral("--show"), QStringLiteral("--showformat=${Status}"),
                   QStringLiteral("bukvomes")})
                  .out,
              "install ok installed");
}

}  // namespace

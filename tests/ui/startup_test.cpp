/*
 * Builds the main window against a work folder of data files and checks start-up and saving.
 * Start-up loads six files in a fixed order, applies the settings and opens a UDP endpoint; each
 * failure on the way is written to the log and shown in one report box. A missing file stops the
 * start-up at its load, and later saves skip the lists that were never read. A file with a zero
 * byte is read up to that byte and never saved over. Saving goes through Button1, and the tests
 * read the folder back to see what reached disk.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "data/data_files.h"
#include "link/UDP.h"
#include "link/packet.h"
#include "ui/startup_notes.h"
#include "window_fixture.h"

namespace {

using namespace std::chrono_literals;

// Uses the fixture's folder and log; tests that need a different folder or a fresh log build their
// own window.
class Startup : public WindowTest {};

// The expected first log line: the port the socket was actually bound to, read from its handle,
// and the folder the bot changed into.
std::string listeningLine(TForm1& w) {
    return "Listening on UDP port " + std::to_string(boundPort(w.bot().endpoint()->handle())) +
           ", data in " + QDir::currentPath().toStdString() + "\n";
}

// With the fixture's six files and port 0, the only log line must be the listening one, and the
// current directory must become the work folder. Each list must hold its file as read.
TEST_F(Startup, LoadsTheSixFilesAppliesTheSettingsAndListens) {
    TForm1& w = create();
    ASSERT_NE(w.bot().endpoint(), nullptr);
    EXPECT_EQ(log.str(), listeningLine(w));
    EXPECT_EQ(QDir::currentPath(), QDir(folder.path()).canonicalPath());
    EXPECT_EQ(w.bot().dictionaryList().Text(), cp(" кинолог инок кино лог \r\n"));
    EXPECT_EQ(w.bot().wordList().Text(), cp("кинолог\r\n"));
    EXPECT_EQ(w.bot().scoreList().Text(), cp("5=Петя\r\n"));
    EXPECT_EQ(w.bot().settingsList().Text(), settingsWithPort("0"));
    EXPECT_EQ(w.bot().phraseList().Text(), cp("фраза 0\r\nфраза 1\r\n"));
    EXPECT_EQ(w.bot().adminList().Text(), cp("Модератор\r\n"));
    // The admin box shows the list with CR LF turned into plain line breaks.
    EXPECT_EQ(w.Admins->toPlainText(), QStringLiteral("Модератор\n"));
    // The dictionary box is out of view until it is opened, and costs nothing until then.
    EXPECT_TRUE(w.Memo1->document()->isEmpty());
    w.Button6->click();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral(" кинолог инок кино лог \n"));

    EXPECT_EQ(w.Edit1->text(), QStringLiteral("игра"));
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("Хозяин"));
    EXPECT_TRUE(w.RadioButton2->isChecked());
    EXPECT_TRUE(w.RadioButton3->isChecked());

    ASSERT_NE(w.bot().endpoint(), nullptr);
    EXPECT_NE(w.bot().endpoint()->handle(), -1);
    // A successful start leaves UsedWords as a single space; the failure tests below expect it
    // empty.
    EXPECT_EQ(w.bot().game().state().UsedWords, " ");
}

// FormDestroy drops the endpoint and balances the socket library's one start-up: outstanding goes
// from 1 to 0, while the start-up count stays 1.
TEST_F(Startup, FormDestroyClosesTheEndpointAndReleasesTheSocketLibrary) {
    TForm1& w = create();
    // Waiting for Connected ensures the socket library was started before its count is read.
    ASSERT_TRUE(waitUntil([&] { return w.bot().endpoint()->Connected(); }));
    EXPECT_EQ(w.bot().socketLibrary().outstanding(), 1);
    w.FormDestroy();
    EXPECT_EQ(w.bot().endpoint(), nullptr);
    EXPECT_EQ(w.bot().socketLibrary().outstanding(), 0);
    EXPECT_EQ(w.bot().socketLibrary().startups(), 1);
}

// For each file in load order, removing it must stop the start-up right there. The files before it
// are loaded and differ from their initial content; it and all after it keep their initial
// content.
TEST_F(Startup, AMissingFileStopsTheStartUpAtItsLoad) {
    struct Row {
        const char* missing;
        int loadedBefore;
    };
    // loadedBefore is the missing file's index in load order. For example, a missing scores file
    // (index 2) leaves the dictionary and word list loaded.
    const Row rows[] = {
        {data_files::kDictionary, 0}, {data_files::kWordList, 1}, {data_files::kScores, 2},
        {data_files::kSettings, 3},   {data_files::kPhrases, 4},  {data_files::kAdmins, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.missing);
        // Each row gets its own folder and log so that one row's files and messages cannot leak
        // into the next.
        WorkFolder own;
        own.writeAll(settingsWithPort("0"));
        ASSERT_TRUE(QFile::remove(own.path() + QLatin1Char('/') + QString::fromUtf8(row.missing)));
        std::ostringstream ownLog;
        TForm1 w(ownLog);

        // The log must hold exactly two lines: the open error with the full path, then a summary
        // naming the missing file.
        EXPECT_EQ(ownLog.str(), "Cannot open file \"" + own.path().toStdString() + "/" +
                                    row.missing + "\". No such file or directory.\n" +
                                    "Data files missing in " + own.path().toStdString() + ": " +
                                    row.missing +
                                    " (the shipped ones are in defaults/ in the source)\n");
        const std::string initial[] = {
            std::string(data_files::kDictionaryInitial), std::string(data_files::kWordListInitial),
            std::string(data_files::kScoresInitial),     std::string(data_files::kSettingsInitial),
            std::string(data_files::kPhrasesInitial),    std::string(data_files::kAdminsInitial)};
        const LineList* lists[] = {&w.bot().dictionaryList(), &w.bot().wordList(),
                                   &w.bot().scoreList(),      &w.bot().settingsList(),
                                   &w.bot().phraseList(),     &w.bot().adminList()};
        for (int i = 0; i < 6; ++i) {
            if (i < row.loadedBefore) {
                EXPECT_NE(lists[i]->Text(), initial[i]) << i;
            } else {
                EXPECT_EQ(lists[i]->Text(), initial[i]) << i;
            }
        }
        // The settings are not applied and there is no endpoint.
        EXPECT_EQ(w.Edit1->text(), QStringLiteral("слова"));
        EXPECT_EQ(w.Edit5->text(), QStringLiteral("1000"));
        EXPECT_TRUE(w.RadioButton1->isChecked());
        EXPECT_EQ(w.pieces(), Pieces::Neither);
        EXPECT_EQ(w.bot().endpoint(), nullptr);
        EXPECT_EQ(w.bot().game().state().UsedWords, "");
    }
}

// After a failed start-up the lists that were not read hold only their initial content;
// saving them would destroy the operator's files.
TEST_F(Startup, SaveAfterAFailedStartUpWritesOnlyWhatWasRead) {
    // Each row names the one missing file, the files a save may still write, and the list the
    // notice must give of the files it refused.
    struct Row {
        const char* missing;
        std::vector<std::string> saved;
        std::string notice;
    };
    // A missing dictionary stops the start-up before anything is read, so nothing is saved. A
    // missing phrase file leaves only the dictionary saved. A missing admin file also saves the
    // phrases, but never the settings, which were not applied.
    const Row rows[] = {
        {data_files::kDictionary, {}, "Fraz.txt, settings.txt, Admins.txt, slova.txt"},
        {data_files::kPhrases, {"slova.txt"}, "Fraz.txt, settings.txt, Admins.txt"},
        {data_files::kAdmins, {"Fraz.txt", "slova.txt"}, "settings.txt, Admins.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.missing);
        WorkFolder own;
        own.writeAll(settingsWithPort("0"));
        QFile::remove(own.path() + QLatin1Char('/') + QString::fromUtf8(row.missing));
        std::ostringstream ownLog;
        TForm1 w(ownLog);
        // Every box and field is edited, so a file comes back unchanged only because the save
        // refused it.
        w.Admins->setPlainText(QStringLiteral("edited"));
        w.Fraz->setPlainText(QStringLiteral("edited"));
        w.Memo1->setPlainText(QStringLiteral("edited"));
        w.Edit1->setText(QStringLiteral("edited"));
        // The start-up's report box is hidden so that the save's own box can be found and checked.
        w.errorReport().box()->hide();

        w.Button1->click();

        for (const char* file : {"Fraz.txt", "settings.txt", "Admins.txt", "slova.txt"}) {
            SCOPED_TRACE(file);
            const bool wantSaved =
                std::find(row.saved.begin(), row.saved.end(), file) != row.saved.end();
            const auto content = own.read(file);
            // A missing file must stay missing: the save does not create it.
            if (file == std::string(row.missing)) {
                EXPECT_FALSE(content.has_value());
            } else if (wantSaved) {
                EXPECT_EQ(content, "edited");
            } else {
                // A refused file must keep its own content; the find also rules out "edited"
                // written anywhere inside it.
                EXPECT_NE(content, "edited");
                EXPECT_EQ(content->find("edited"), std::string::npos);
            }
        }
        // The same notice goes to the log as one line and into the not-saved box.
        const std::string notice =
            "Not saved, because the failed start-up did not read them in: " + row.notice + ".";
        EXPECT_NE(ownLog.str().find(notice + "\n"), std::string::npos);
        ASSERT_NE(w.notSavedBox(), nullptr);
        EXPECT_TRUE(w.notSavedBox()->isVisible());
        EXPECT_EQ(w.notSavedBox()->text(), QString::fromStdString(notice));
    }
}

// Every field and choice is changed, the lists are edited, and one save must write them all in the
// list's code page with CR LF line breaks. The save itself must add nothing to the log.
TEST_F(Startup, SaveWritesTheFieldsAndTheEditedListsInWindows1251) {
    TForm1& w = create();
    w.Edit1->setText(QStringLiteral("чат"));
    w.Edit2->setText(QStringLiteral("45"));
    w.Edit4->setText(QStringLiteral("Босс"));
    w.Edit6->setText(QStringLiteral("-2"));
    w.Edit5->setText(QStringLiteral("1500"));
    w.Edit7->setText(QStringLiteral("3"));
    // RadioButton1 and RadioButton4 choose power points and allowed pieces.
    w.RadioButton1->click();
    w.RadioButton4->click();
    w.setWordInTopic(false);
    w.setAdminsOnly(AdminFlag::Start, false);
    w.setAdminsOnly(AdminFlag::Sled, false);
    w.Admins->setPlainText(QStringLiteral("Админ\nВторой\n"));
    w.Fraz->setPlainText(QStringLiteral("Фраза"));
    w.Memo1->setPlainText(QStringLiteral(" ёж уж "));

    const std::string startUp = log.str();
    w.Button1->click();

    EXPECT_EQ(log.str(), startUp);
    // The settings file is expected in schema order, with the word list, which is never saved,
    // left as read.
    EXPECT_EQ(folder.read("settings.txt"), settingsFile({{settings_schema::kChannel, cp("чат")},
                                                         {settings_schema::kInterval, "45"},
                                                         {settings_schema::kOwnerNick, cp("Босс")},
                                                         {settings_schema::kSkipPenalty, "-2"},
                                                         {settings_schema::kPort, "1500"},
                                                         {settings_schema::kPieces, "false"},
                                                         {settings_schema::kWordInTopic, "false"},
                                                         {settings_schema::kWordsUntilStop, "3"},
                                                         {settings_schema::kStatAdmins, "true"}}));
    EXPECT_EQ(folder.read("Admins.txt"), cp("Админ\r\nВторой\r\n"));
    EXPECT_EQ(folder.read("Fraz.txt"), cp("Фраза"));
    EXPECT_EQ(folder.read("slova.txt"), cp(" ёж уж "));
    EXPECT_EQ(folder.read("spisok.txt"), cp("кинолог\r\n"));
}

// Saving goes file by file and stops at the first file that fails. Phrases come before settings,
// so Fraz.txt is written and Admins.txt, after settings, keeps its old content.
TEST_F(Startup, AFailedSaveIsReportedAndStopsAtThatFile) {
    TForm1& w = create();
    w.Fraz->setPlainText(QStringLiteral("new"));
    w.Admins->setPlainText(QStringLiteral("new"));
    // A folder where the settings file should be cannot be replaced by a file.
    QFile::remove(folder.path() + QStringLiteral("/settings.txt"));
    QDir(folder.path()).mkdir(QStringLiteral("settings.txt"));

    w.Button1->click();

    EXPECT_EQ(folder.read("Fraz.txt"), "new");
    EXPECT_EQ(folder.read("Admins.txt"), cp("Модератор\r\n"));
    EXPECT_NE(log.str().find("Cannot create file \"" + folder.path().toStdString() +
                             "/settings.txt\". Is a directory."),
              std::string::npos)
        << log.str();
}

// An empty Port is no integer. The start-up logs exactly that, opens the report box and leaves an
// endpoint with no socket, and the words are not prepared.
TEST_F(Startup, ANonIntegerPortLeavesTheEndpointClosedAndTheWordsEmpty) {
    folder.write("settings.txt", settingsWithPort(""));
    TForm1& w = create();
    EXPECT_EQ(log.str(), "'' is not a valid integer value.\n");
    ASSERT_NE(w.bot().endpoint(), nullptr);
    EXPECT_EQ(w.bot().endpoint()->handle(), -1);
    EXPECT_EQ(w.bot().game().state().UsedWords, "");
    EXPECT_TRUE(w.errorReport().showing());
}

// Each value must bind the same way as port 0, so the system picks a port and the listening line
// shows the real one, never "port 0". LocalPort() still reports 0.
TEST_F(Startup, ThePortIsTakenModulo65536) {
    // 65536, -65536 and the dollar-prefixed form all reduce to 0 modulo 65536.
    for (const char* port : {"65536", "-65536", "$10000"}) {
        SCOPED_TRACE(port);
        folder.write("settings.txt", settingsWithPort(port));
        std::ostringstream ownLog;
        TForm1 w(ownLog);
        EXPECT_EQ(ownLog.str(), listeningLine(w));
        EXPECT_EQ(ownLog.str().find("port 0,"), std::string::npos);
        EXPECT_EQ(w.bot().endpoint()->LocalPort(), 0);
        EXPECT_NE(w.bot().endpoint()->handle(), -1);
    }
}

// A socket bound to port 0 first takes a free port from the system; the bot is then told to use
// that port. It must report the clash once and go on with no socket but its words prepared.
TEST_F(Startup, APortInUseIsReportedOnceAndTheBotGoesOn) {
    const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    // The port the system picked for the holder becomes the bot's configured port.
    const std::uint16_t taken = boundPort(holder);
    folder.write("settings.txt", settingsWithPort(std::to_string(taken)));

    TForm1& w = create();
    ::close(holder);

    EXPECT_EQ(log.str(),
              "Cannot listen on UDP port " + std::to_string(taken) + ": Address already in use.\n");
    EXPECT_EQ(w.bot().endpoint()->handle(), -1);
    EXPECT_EQ(w.bot().game().state().UsedWords, " ");
    // After 50 ms of running the loop the log still holds one line, so the failure is not reported
    // again by any later event.
    runLoopFor(50ms);
    EXPECT_EQ(log.str().find('\n'), log.str().size() - 1);
}

// An editor's UTF-8 is a common mistake: each such file is named once, and read as it stands.
TEST_F(Startup, WarnsOfDataFilesThatLookLikeUtf8) {
    // These literals are written as the source file's UTF-8 bytes, not through cp(), so the two
    // files look like UTF-8 to the check.
    folder.write("slova.txt", " кинолог инок \r\n");
    folder.write("Admins.txt", "Модератор\r\n");
    TForm1& w = create();
    const std::string hint =
        "looks like UTF-8, but it is read as Windows-1251; convert it with: "
        "iconv -f UTF-8 -t CP1251 '";
    // The two warnings come in load order, dictionary before admins, each with its own iconv line,
    // and before the listening line. The list keeps the bytes as read, and no report box opens.
    EXPECT_EQ(log.str(), "slova.txt " + hint +
                             "slova.txt' > converted.txt && mv converted.txt "
                             "'slova.txt'\nAdmins.txt " +
                             hint +
                             "Admins.txt' > converted.txt && "
                             "mv converted.txt 'Admins.txt'\n" +
                             listeningLine(w));
    EXPECT_EQ(w.bot().adminList().Text(), "Модератор\r\n");
    EXPECT_FALSE(w.errorReport().showing());
}

// Below 1024 with EACCES the message adds how to get out; other errors carry only the system's
// message.
TEST(ListenFailure, ShowsTheWayOutOfAPortBelow1024) {
    EXPECT_EQ(startup_notes::listenFailure(1000, EACCES),
              cp("Cannot listen on UDP port 1000: Permission denied. Ports below 1024 need root "
                 "or the CAP_NET_BIND_SERVICE capability: set «Порт» to 1024 or more, press "
                 "«Сохранить» and start the bot again"));
    EXPECT_EQ(startup_notes::listenFailure(5000, EADDRINUSE),
              "Cannot listen on UDP port 5000: Address already in use");
}

// With no display nobody closes a report box, so the bot must go on answering under it.
TEST_F(Startup, AFloodOfBadDatagramsKeepsOneBoxAndTheBotAnswering) {
    TForm1& w = create();
    const std::uint16_t port = boundPort(w.bot().endpoint()->handle());
    LoopbackSocket peer;
    // The first datagram fixes the chat host; an empty one then fails at its type.
    ASSERT_TRUE(peer.sendTo(port, PackInt(1)));
    ASSERT_TRUE(waitUntil([&] { return w.bot().game().state().PeerKnown; }));
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(peer.sendTo(port, ""));
    }
    // The first failure opens the box and the other 199 are counted as unshown.
    ASSERT_TRUE(waitUntil([&] { return w.errorReport().unshown() >= 199; }));
    EXPECT_TRUE(w.errorReport().showing());

    ASSERT_TRUE(
        peer.sendTo(port, channelMessagePacket({"Nick", "10.0.0.7", cp("игра"), cp("!авторы")})));
    const auto answer = receiveWhileLooping(peer);
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->bytes.find("Mirtel"), std::string::npos);

    // Exactly one visible message box among the top-level windows proves the flood reused the
    // first.
    int boxes = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        boxes += qobject_cast<QMessageBox*>(top) != nullptr && top->isVisible();
    }
    EXPECT_EQ(boxes, 1);
    EXPECT_NE(log.str().find("'$' is not a valid integer value.\n"), std::string::npos);
}

}  // namespace

namespace {

// Marks a box edited without changing its text, so the next event reads it back.
void touch(QPlainTextEdit& box) {
    // Typing a character and deleting it leaves the text as it was, but counts as an edit, so the
    // next event converts the box into its list.
    box.moveCursor(QTextCursor::End);
    box.insertPlainText(QStringLiteral("x"));
    box.textCursor().deletePreviousChar();
}

// Every byte the lists can hold must come back from the screen as itself, or a save would
// change a file nobody edited; 0x98, which the code page leaves undefined, shows as U+FFFD.
TEST_F(Startup, EveryByteComesBackFromTheFieldsAndTheBoxesAsItself) {
    // Every byte but 0, CR and LF gets a line of its own: 255 - 2 = 253 lines of 3 bytes each.
    std::string all;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            all += static_cast<char>(b);
            all += "\r\n";
        }
    }
    ASSERT_EQ(all.size(), 253u * 3);
    folder.write("Admins.txt", all);
    TForm1& w = create();
    // Each byte, set as the owner nick, must come back as itself and show as one character. i
    // steps by 3 so that only the byte of each line is taken.
    for (std::size_t i = 0; i < all.size(); i += 3) {
        const std::string byte = all.substr(i, 1);
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(byte[0])));
        w.setOwnerNick(byte);
        EXPECT_EQ(w.ownerNick(), byte);
        EXPECT_EQ(w.Edit4->text().size(), 1);
    }
    // The admin box shows the undefined byte as U+FFFD, yet after an edit and a save the file must
    // be written back byte for byte.
    EXPECT_TRUE(w.Admins->toPlainText().contains(QChar(0xFFFD)));
    touch(*w.Admins);
    w.Button1->click();
    EXPECT_EQ(folder.read("Admins.txt"), all);
}

// A zero byte cuts the read short. The log names its offset: the nine letters plus CR LF before it
// make 11. The start-up goes on, but that file is never saved over.
TEST_F(Startup, AFileReadShortIsReportedAndNeverSavedOver) {
    folder.write("Admins.txt", cp("Модератор\r\n") + std::string(1, '\0') + cp("Второй\r\n"));
    TForm1& w = create();
    const std::string file = folder.path().toStdString() + "/Admins.txt";
    EXPECT_NE(log.str().find("File \"" + file +
                             "\" holds a zero byte at offset 11: only the part "
                             "before it was read, and the bot will not save over the file. Mend "
                             "the file and restart the bot."),
              std::string::npos)
        << log.str();
    ASSERT_NE(w.errorReport().box(), nullptr);
    EXPECT_TRUE(w.errorReport().box()->isVisible());
    EXPECT_NE(w.bot().endpoint(), nullptr) << "the start-up goes on";

    // Even with new text in the admin box, saving must leave the file with its zero byte untouched
    // and log that it was not saved.
    w.errorReport().box()->hide();
    w.Admins->setPlainText(QStringLiteral("Новый"));
    w.Button1->click();
    EXPECT_EQ(folder.read("Admins.txt"),
              cp("Модератор\r\n") + std::string(1, '\0') + cp("Второй\r\n"));
    EXPECT_NE(log.str().find("Not saving file \"" + file + "\""), std::string::npos) << log.str();
}

// Start-up removes only leftovers named with a leading dot, a saved file's name and a .saving-
// suffix. A name without the dot, or one for the word list, which is never saved, is left alone.
TEST_F(Startup, LeftoversOfSavesCutShortAreRemovedAndNothingElse) {
    folder.write(".scores.txt.saving-Ab12Cd", "a kill during a save");
    folder.write(".Fraz.txt.saving-000000", "another");
    folder.write("scores.txt.saving-Ab12Cd", "a user's file");
    folder.write(".spisok.txt.saving-Ab12Cd", "the word list is never saved");
    create();
    EXPECT_EQ(folder.read(".scores.txt.saving-Ab12Cd"), std::nullopt);
    EXPECT_EQ(folder.read(".Fraz.txt.saving-000000"), std::nullopt);
    EXPECT_EQ(folder.read("scores.txt.saving-Ab12Cd"), "a user's file");
    EXPECT_EQ(folder.read(".spisok.txt.saving-Ab12Cd"), "the word list is never saved");
}

}  // namespace

namespace {

// Start-up prepares the first guess's ordering, but only a guess or «!стат» may order the
// lines: a skip, which does not sort, saves them in the order they were read.
TEST_F(Startup, KeepsTheScoreTableInTheOrderItWasRead) {
    // The lines are out of score order on purpose; start-up must not sort them.
    folder.write("scores.txt", cp("1=Аня\r\n5=Петя\r\n3=Боб\r\n"));
    TForm1& w = create();
    EXPECT_EQ(w.bot().scoreList().Text(), cp("1=Аня\r\n5=Петя\r\n3=Боб\r\n"));
}

}  // namespace

/*
 * Tests MessageBoxReport, which writes each report to its log as one line ending in a full stop
 * and shows it in a modal critical message box with one OK button. While a box is up, further
 * reports only go to the log and are counted as unshown; once the box closes the next report opens
 * a new one. withFullStop decides whether a stop is added, and platform::guarded turns anything
 * thrown into a report.
 */
#include "ui/error_report.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "platform/error_report.h"
#include "support.h"

namespace {

// Counts the visible top-level message boxes, so a second box would show up here.
int visibleMessageBoxes() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible()) {
            ++n;
        }
    }
    return n;
}

// A stop is added when the last byte is above '.' (0x2E) taken as unsigned: '/' is 0x2F, digits
// and Cyrillic bytes are higher, while a quote 0x27, a dash 0x2D and a space 0x20 are lower.
TEST(WithFullStop, AddsAStopAfterALastByteAboveTheStop) {
    struct Row {
        const char* name;
        std::string message;
        std::string want;
    };
    const Row rows[] = {
        {"empty stays empty", "", ""},
        {"a letter", "Stream write error", "Stream write error."},
        {"a stop already", "Done.", "Done."},
        {"a digit is above the stop", "port 10", "port 10."},
        {"a slash is above the stop", "a/", "a/."},
        {"a quote is below it", "'x'", "'x'"},
        {"a dash is below it", "a-", "a-"},
        {"a space is below it", "a ", "a "},
        {"a Cyrillic byte is above it", cp("Ошибка"), cp("Ошибка.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(withFullStop(row.message), row.want);
    }
}

class MessageBoxReportTest : public ::testing::Test {
protected:
    std::ostringstream log;
    // log is declared first, so it exists when report is built with it.
    MessageBoxReport report{QStringLiteral("Bukvomes v2.3"), log};
};

TEST_F(MessageBoxReportTest, ShowsAStopBoxWithTheTitleAndWritesTheSameLine) {
    report.report(cp("Нет файла"));
    ASSERT_NE(report.box(), nullptr);
    const QMessageBox& box = *report.box();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Bukvomes v2.3"));
    // The Windows-1251 bytes given are shown in the box, and written to the log, as the same text
    // with the stop added.
    EXPECT_EQ(box.text(), QStringLiteral("Нет файла."));
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(log.str(), "Нет файла.\n");
}

// A field may hold anything; Qt would take "<b>5</b>" for markup and show a bold 5.
TEST_F(MessageBoxReportTest, TheMessageIsShownAsPlainText) {
    // Both a tag and an entity: plain text must show each exactly as written.
    report.report("'<b>5</b> &lt;' is not a valid integer value");
    ASSERT_NE(report.box(), nullptr);
    EXPECT_EQ(report.box()->textFormat(), Qt::PlainText);
    const auto labels = report.box()->findChildren<QLabel*>();
    // The box's own label is found by its leading quote; it too must not read markup.
    const auto shown = std::find_if(labels.begin(), labels.end(), [](const QLabel* l) {
        return l->text().startsWith(QLatin1Char('\''));
    });
    ASSERT_NE(shown, labels.end());
    EXPECT_EQ((*shown)->textFormat(), Qt::PlainText);
    EXPECT_EQ((*shown)->text(), QStringLiteral("'<b>5</b> &lt;' is not a valid integer value."));
}

// A flood of failing datagrams must not stack boxes or nested loops: reports while a box is
// up go to the log only, and report() returns at once.
TEST_F(MessageBoxReportTest, AFloodKeepsOneBoxAndLogsEveryReport) {
    for (int i = 0; i < 500; ++i) {
        report.report("failure " + std::to_string(i));
    }
    EXPECT_EQ(visibleMessageBoxes(), 1);
    // Only the first report reached a box; the other 499 are counted by unshown.
    EXPECT_EQ(report.box()->text(), QStringLiteral("failure 0."));
    EXPECT_EQ(report.unshown(), 499u);
    std::istringstream lines(log.str());
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line, "failure " + std::to_string(n) + ".");
        ++n;
    }
    EXPECT_EQ(n, 500);
}

TEST_F(MessageBoxReportTest, AClosedBoxShowsTheNextReport) {
    report.report("first");
    report.box()->button(QMessageBox::Ok)->click();
    // Closing the box is handled through the event loop, so the test waits until report no longer
    // shows one.
    ASSERT_TRUE(waitUntil([&] { return !report.showing(); }));
    report.report("second");
    EXPECT_TRUE(report.showing());
    EXPECT_EQ(report.box()->text(), QStringLiteral("second."));
    EXPECT_EQ(visibleMessageBoxes(), 1);
}

TEST_F(MessageBoxReportTest, ALineBreakInAMessageStaysOneLogLine) {
    report.report("one\r\ntwo\nthree");
    // Each line-break byte becomes a space: "\r\n" gives two spaces and "\n" one.
    EXPECT_EQ(log.str(), "one  two three.\n");
}

TEST_F(MessageBoxReportTest, TheGuardTurnsAnyFailureIntoAReport) {
    platform::guarded(report, [] { throw std::runtime_error("boom"); });
    platform::guarded(report, [] { throw 42; });
    // An exception's own message is reported; a thrown value that is no exception gives
    // kUnknownFailure.
    EXPECT_EQ(log.str(), std::string("boom.\n") + platform::kUnknownFailure + ".\n");
}

}  // namespace

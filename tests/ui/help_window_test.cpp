/*
 * Checks the help window's fixed look, its 48 lines of text, its back button, and how the main
 * window's help and hide buttons drive it. The window is created hidden. The last test links it to
 * a main window through setHelpWindow before the main window is shown.
 */
#include "ui/Unit2.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include <gtest/gtest.h>

#include "ui/Unit1.h"
#include "window_fixture.h"

namespace {

// The window is only checked here, never shown, so the geometry is the one set in its constructor.
TEST(HelpWindow, IsABorderlessCreamWindowAtItsPlace) {
    TForm2 help;
    EXPECT_TRUE(help.isHidden());
    EXPECT_TRUE(help.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(help.geometry(), QRect(445, 359, 423, 342));
    EXPECT_EQ(help.palette().color(QPalette::Window), QColor(255, 251, 240));
    EXPECT_TRUE(help.autoFillBackground());
    EXPECT_EQ(help.Memo1->geometry(), QRect(8, 8, 409, 297));
    EXPECT_EQ(help.Button1->geometry(), QRect(8, 312, 105, 25));
    EXPECT_EQ(help.Button1->text(), QStringLiteral("Назад"));
}

TEST(HelpWindow, HoldsTheFortyEightLinesOfHelp) {
    TForm2 help;
    const QTextDocument& text = *help.Memo1->document();
    // The count includes an empty last block, so the text ends with a line break; block 47 checks
    // that below.
    ASSERT_EQ(text.blockCount(), 48);
    EXPECT_EQ(
        text.findBlockByNumber(0).text(),
        QStringLiteral("Игра \"Буквомес\" v2.3 Разработчики Mirtel и ZUR. Автор идеи tovrik48"));
    // Trailing spaces belong to the text.
    EXPECT_EQ(text.findBlockByNumber(18).text(),
              QStringLiteral("\"settings.txt\" - служит для сохранения настроек. "));
    EXPECT_EQ(text.findBlockByNumber(29).text(),
              QStringLiteral(
                  "\"Расчет очков\"   - 2 в степени(длина слова минус 3) или очко за 1 букву."));
    EXPECT_EQ(text.findBlockByNumber(46).text(),
              QStringLiteral("Лучше не менять настройки вручную."));
    EXPECT_EQ(text.findBlockByNumber(47).text(), QString());
}

TEST(HelpWindow, BackHidesIt) {
    TForm2 help;
    help.show();
    help.Button1->click();
    EXPECT_TRUE(help.isHidden());
}

class HelpFromMainWindow : public WindowTest {};

// Pressing Help a second time must not move or re-create the window. Hiding the main window takes
// the help window with it. showWindow brings back only the main window, so help stays hidden until
// Help is pressed again.
TEST_F(HelpFromMainWindow, HelpShowsItHideWindowHidesBothAndShowBringsBackOnlyTheMain) {
    TForm1& w = create();
    TForm2 help;
    w.setHelpWindow(&help);
    w.show();

    w.Button4->click();
    EXPECT_TRUE(help.isVisible());
    const QRect where = help.geometry();
    // The geometry taken after the first press must be the same after the second.
    w.Button4->click();
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.geometry(), where);

    w.Button5->click();
    EXPECT_TRUE(w.isHidden());
    EXPECT_TRUE(help.isHidden());

    w.showWindow();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(help.isHidden());
}

}  // namespace

/*
 * Drives the real main window that the WindowTest fixture builds and checks its layout, captions,
 * tab order and fixed size. It also checks how the settings fields and the admin, phrase and
 * dictionary boxes feed the bot's lists, and how chat commands and the word timer act on the
 * window. Chat input goes through chat(), which hands a packet to the bot's datagram handler
 * inside guardedEntry, as the endpoint would. An edit made in a box reaches its list only at such
 * an entry. Failures are read from the fixture's log and from errorReport(), which keeps one box
 * and counts the reports it did not show.
 */
#include "ui/Unit1.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "data/operator_settings.h"
#include "link/UDP.h"
#include "link/packet.h"
#include "window_fixture.h"

namespace {

using namespace std::chrono_literals;

class MainWindow : public WindowTest {
protected:
    // Each test gets a freshly created window that has not been shown; the tests that need it
    // visible call show() themselves.
    void SetUp() override {
        WindowTest::SetUp();
        create();
    }

    /// A channel message from the chat host, handled as the endpoint hands it over.
    void chat(const std::string& nick, const std::string& channel, const std::string& text) {
        // The source address and port given below only stand for the chat host; nothing is sent,
        // the handler is called directly.
        const std::string datagram = channelMessagePacket({nick, "10.0.0.7", channel, text});
        // Going through guardedEntry, not DatReceived alone, is what first moves box edits into
        // the lists and catches errors as a live datagram would.
        form->bot().guardedEntry(
            [&] { form->bot().DatReceived(*form->bot().endpoint(), datagram, "127.0.0.1", 4000); });
    }
};

TEST_F(MainWindow, ControlsSitWhereTheLayoutPutsThem) {
    struct Row {
        const char* name;
        QWidget* widget;
        QRect geometry;
        QString text;
    };
    TForm1& w = *form;
    // Each row holds a control's expected geometry in its parent's coordinates and its caption.
    // The radio buttons' rectangles are relative to their group boxes, so two of them share the
    // point 8,16.
    const Row rows[] = {
        {"Label6", w.Label6, {64, 8, 34, 13}, QStringLiteral("Канал:")},
        {"Label8", w.Label8, {24, 40, 73, 13}, QStringLiteral("Интервал(сек)")},
        {"Label9", w.Label9, {24, 72, 70, 13}, QStringLiteral("Очки за !след")},
        {"Label2", w.Label2, {72, 104, 25, 13}, QStringLiteral("Порт")},
        {"Label12", w.Label12, {0, 136, 96, 13}, QStringLiteral("Слов до остановки")},
        {"Label1", w.Label1, {16, 168, 75, 13}, QStringLiteral("Владелец бота")},
        {"Button5", w.Button5, {72, 200, 113, 17}, QStringLiteral("Скрыть окно")},
        {"Button4", w.Button4, {72, 224, 113, 17}, QStringLiteral("Помощь")},
        {"Button1", w.Button1, {72, 248, 113, 17}, QStringLiteral("Сохранить ")},
        {"GroupBox1", w.GroupBox1, {192, 0, 201, 57}, QStringLiteral("Расчет очков")},
        {"RadioButton1", w.RadioButton1, {8, 16, 185, 17}, QStringLiteral("2^длина слова -3")},
        {"RadioButton2", w.RadioButton2, {8, 32, 185, 17}, QStringLiteral("буква - очко")},
        {"GroupBox2", w.GroupBox2, {192, 64, 201, 65}, QStringLiteral("Куски слов")},
        {"RadioButton4", w.RadioButton4, {8, 16, 153, 17}, QStringLiteral("Разрешить")},
        {"RadioButton3", w.RadioButton3, {8, 40, 153, 17}, QStringLiteral("Запретить")},
        {"CheckBox1", w.CheckBox1, {192, 136, 145, 17}, QStringLiteral(" Текущее слово в тему")},
        {"Start", w.Start, {192, 160, 129, 17}, QStringLiteral("!старт для админов")},
        {"Stop", w.Stop, {192, 184, 121, 17}, QStringLiteral("!стоп для админов")},
        {"Stat", w.Stat, {192, 208, 121, 17}, QStringLiteral("!стат для админов")},
        {"Sled", w.Sled, {192, 232, 121, 17}, QStringLiteral("!след для админов")},
        {"Label11", w.Label11, {8, 256, 41, 13}, QStringLiteral("Админы")},
        {"Button6", w.Button6, {240, 256, 49, 17}, QStringLiteral("Словарь")},
        {"Button2", w.Button2, {288, 256, 49, 17}, QStringLiteral("Фразы")},
        {"Button3", w.Button3, {336, 257, 49, 16}, QStringLiteral("Админы")},
        {"Label13", w.Label13, {8, 384, 43, 13}, QStringLiteral("Словарь")},
    };
    // Every listed control must be in its place, not hidden, and show exactly its caption; the
    // caption is read as text or title by the widget's kind.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.widget->geometry(), row.geometry);
        EXPECT_FALSE(row.widget->isHidden());
        QString text;
        // QLabel and QAbstractButton are tried first; a group box matches neither and falls
        // through to its title.
        if (auto* label = qobject_cast<QLabel*>(row.widget)) {
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(row.widget)) {
            text = button->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(row.widget)) {
            text = group->title();
        }
        EXPECT_EQ(text, row.text);
    }
    // Boxes and fields carry no caption, only a rectangle and whether they start hidden.
    struct Box {
        const char* name;
        QWidget* widget;
        QRect geometry;
        bool hidden;
    };
    // Admins and Fraz share one rectangle, and so do Label11 and Label10: only one of each pair is
    // visible at a time. Memo1 sits at y 400, below the 381-pixel client height, so it is out of
    // view until the window is made taller.
    const Box boxes[] = {
        {"Edit1", w.Edit1, {104, 8, 81, 21}, false},
        {"Edit2", w.Edit2, {104, 40, 81, 21}, false},
        {"Edit6", w.Edit6, {104, 72, 81, 21}, false},
        {"Edit5", w.Edit5, {104, 104, 81, 21}, false},
        {"Edit7", w.Edit7, {104, 136, 81, 21}, false},
        {"Edit4", w.Edit4, {104, 168, 81, 21}, false},
        {"Admins", w.Admins, {8, 272, 377, 105}, false},
        {"Fraz", w.Fraz, {8, 272, 377, 105}, true},
        {"Label10", w.Label10, {8, 256, 37, 13}, true},
        {"Memo1", w.Memo1, {9, 400, 376, 97}, false},
    };
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.name);
        EXPECT_EQ(box.widget->geometry(), box.geometry);
        EXPECT_EQ(box.widget->isHidden(), box.hidden);
    }
    // These controls exist for the code but are never visible to the operator.
    for (QWidget* never : std::initializer_list<QWidget*>{w.Memo2, w.Memo3, w.Memo4, w.Edit3,
                                                          w.Label3, w.Label4, w.Label5, w.Label7}) {
        EXPECT_TRUE(never->isHidden());
    }
    EXPECT_EQ(w.Label3->text(), QStringLiteral("Сообщения в чате:"));
    // Memo2 is wider than the 397-pixel window, which does not matter while it stays hidden.
    EXPECT_EQ(w.Memo2->width(), 633);
}

// The client area is 397 by 381, and equal minimum and maximum sizes keep the user from resizing
// it.
TEST_F(MainWindow, HasItsCaptionAFixedClientSizeAndOnlyMinimise) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Игра \"Буквомес\" v2.3"));
    EXPECT_EQ(form->size(), QSize(397, 381));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

// Button6 toggles the outer frame height between 540 and 415. The client height must follow by the
// frame's own height, measured once before the first click.
TEST_F(MainWindow, TheDictionaryToggleSwitchesTheOuterHeight) {
    form->show();
    // The frame height is the difference between the outer and client heights; it is taken after
    // show() because a hidden window has no frame.
    const int frame = form->frameGeometry().height() - form->height();
    // The window starts at 381 client pixels, so the first click opens to 540, the second closes
    // to 415 and the third opens again.
    const int heights[] = {540, 415, 540};
    for (int want : heights) {
        form->Button6->click();
        EXPECT_EQ(form->frameGeometry().height(), want);
        EXPECT_EQ(form->height(), want - frame);
    }
    // At 540 the whole dictionary box is in the client area; at 415 it is not.
    EXPECT_LE(form->Memo1->geometry().bottom(), form->height());
    // One more click closes to 415. Memo1's bottom is 400 + 97 - 1 = 496, which is past the
    // smaller client height.
    form->Button6->click();
    EXPECT_GT(form->Memo1->geometry().bottom(), form->height());
}

// Button2 shows the phrases and Button3 the admins. Text typed into either box before a switch
// must survive the switch and reach its list, with each line break turned into CR LF.
TEST_F(MainWindow, PhrasesAndAdminsShareThePlaceAndKeepTheirEdits) {
    form->Admins->moveCursor(QTextCursor::End);
    form->Admins->insertPlainText(QStringLiteral("Гость\n"));
    form->Button2->click();
    EXPECT_TRUE(form->Admins->isHidden());
    EXPECT_TRUE(form->Label11->isHidden());
    EXPECT_FALSE(form->Fraz->isHidden());
    EXPECT_FALSE(form->Label10->isHidden());
    form->Fraz->moveCursor(QTextCursor::End);
    form->Fraz->insertPlainText(QStringLiteral("фраза 2"));

    form->Button3->click();
    EXPECT_FALSE(form->Admins->isHidden());
    EXPECT_FALSE(form->Label11->isHidden());
    EXPECT_TRUE(form->Fraz->isHidden());
    EXPECT_TRUE(form->Label10->isHidden());
    // "Гость\n" was added after the existing "Модератор" line, so the list gains a second line
    // ending in CR LF.
    EXPECT_EQ(form->bot().adminList().Text(), cp("Модератор\r\nГость\r\n"));
    // The phrase file ended with a line break, so the typed text lands as a third line with no
    // break after it.
    EXPECT_EQ(form->bot().phraseList().Text(), cp("фраза 0\r\nфраза 1\r\nфраза 2"));
}

// The game reads the lists, not the boxes: an edit must be in the list before any event
// handler runs, yet a keystroke alone converts nothing.
TEST_F(MainWindow, AnEditReachesItsListAtTheNextEvent) {
    // Memo1 is filled from the dictionary list only when the box comes into view; typing into it
    // before that would start from an empty box.
    form->Button6->click();  // the dictionary box comes into view
    form->Memo1->moveCursor(QTextCursor::End);
    form->Memo1->insertPlainText(QStringLiteral(" слон \u00a0"));
    // Right after the typing the list still holds the file's text, because only an event converts
    // the boxes.
    const std::string before = form->bot().dictionaryList().Text();
    EXPECT_EQ(before, cp(" кинолог инок кино лог \r\n"));
    // An entry with an empty body is enough to make the pending edit reach the list; the no-break
    // space is kept as a byte of the list, not turned into a plain space.
    form->bot().guardedEntry([] {});
    EXPECT_EQ(form->bot().dictionaryList().Text(), cp(" кинолог инок кино лог \r\n слон \u00a0"));
}

TEST_F(MainWindow, TypedTextOutsideTheCodePageBecomesQuestionMarks) {
    // U+263A has no byte in the list's code page, so it must come back as a question mark, not be
    // dropped.
    form->Admins->setPlainText(QStringLiteral("ник\u263a"));
    form->bot().guardedEntry([] {});
    EXPECT_EQ(form->bot().adminList().Text(), cp("ник?"));
}

// The settings are read from the fields each time they are asked for, so a change in a field shows
// at once. A field holding no integer makes the getter throw instead of returning a stale value.
TEST_F(MainWindow, SettingFieldsAreReadLiveInWindows1251) {
    const OperatorSettings& s = *form;
    EXPECT_EQ(s.channel(), cp("игра"));
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("игра"));
    form->Edit1->setText(QStringLiteral("чат"));
    EXPECT_EQ(s.channel(), cp("чат"));
    form->Edit2->setText(QStringLiteral("x"));
    EXPECT_THROW(s.intervalValue(), std::exception);
}

// Typing stops at 254 characters, but a longer value set from the settings file is kept whole. The
// limit then follows the text's length down and never back up.
TEST_F(MainWindow, TheChannelTypingLimitIs254ButTheFileMaySetMore) {
    form->Edit1->clear();
    form->Edit1->insert(QString(300, QLatin1Char('a')));
    EXPECT_EQ(form->Edit1->text().size(), 254);

    const std::string fromFile(256, 'b');
    // Worked through: 256 bytes are set; a typed "c" at the end is refused. Backspace leaves 255,
    // the limit drops to 255, and the next "c" is refused again, so 255 b's remain.
    form->setChannel(fromFile);
    EXPECT_EQ(form->channel(), fromFile);
    form->Edit1->end(false);
    form->Edit1->insert(QStringLiteral("c"));
    EXPECT_EQ(form->channel(), fromFile);
    // The limit follows a long text down: what was deleted cannot be typed back.
    form->Edit1->backspace();
    form->Edit1->insert(QStringLiteral("c"));
    EXPECT_EQ(form->channel(), std::string(255, 'b'));
}

TEST_F(MainWindow, TabGoesThroughTheControlsInTheFormsOrder) {
    TForm1& w = *form;
    const std::vector<QWidget*> order = {
        w.Edit1,        w.Edit3,        w.Memo1,        w.Memo2,     w.Memo3,  w.Edit2,
        w.Memo4,        w.Button1,      w.Edit6,        w.Edit4,     w.Edit5,  w.RadioButton1,
        w.RadioButton2, w.RadioButton4, w.RadioButton3, w.CheckBox1, w.Admins, w.Fraz,
        w.Button2,      w.Button3,      w.Edit7,        w.Start,     w.Stop,   w.Stat,
        w.Button4,      w.Sled,         w.Button5,      w.Button6};
    // The walk starts at Edit1 and follows the focus chain, skipping any widget not in the list.
    // Each next listed widget must be the one the order names, hidden ones included.
    QWidget* at = order.front();
    for (std::size_t i = 1; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        // Widgets outside the list, such as labels and group boxes, are passed over here, so only
        // the relative order of the listed controls is checked.
        do {
            at = at->nextInFocusChain();
        } while (std::find(order.begin(), order.end(), at) == order.end());
        EXPECT_EQ(at, order[i]);
    }
}

// Calling the click handler directly must check RadioButton1 just as a click does. powerPoints()
// is true exactly while RadioButton1 is the chosen one.
TEST_F(MainWindow, PointChoicesExcludeEachOther) {
    form->RadioButton1Click();
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_FALSE(form->RadioButton2->isChecked());
    form->RadioButton2->click();
    EXPECT_FALSE(form->RadioButton1->isChecked());
    EXPECT_TRUE(form->RadioButton2->isChecked());
    EXPECT_FALSE(form->powerPoints());
    form->RadioButton1->click();
    EXPECT_TRUE(form->powerPoints());
}

// The start-up settings choose Forbidden. setPieces(Neither) clears both buttons, and a later
// click must still uncheck the other button, though the two buttons start out both unchecked.
TEST_F(MainWindow, PieceChoicesMayBeNeitherAndStillExcludeEachOther) {
    EXPECT_EQ(form->pieces(), Pieces::Forbidden);
    form->setPieces(Pieces::Neither);
    EXPECT_FALSE(form->RadioButton3->isChecked());
    EXPECT_FALSE(form->RadioButton4->isChecked());
    EXPECT_EQ(form->pieces(), Pieces::Neither);
    form->RadioButton4->click();
    EXPECT_EQ(form->pieces(), Pieces::Allowed);
    form->RadioButton3->click();
    EXPECT_EQ(form->pieces(), Pieces::Forbidden);
    EXPECT_FALSE(form->RadioButton4->isChecked());
}

// Only the owner's nick as set at start-up, in its exact case, may hide and show the window. The
// channel does not matter: the lower-case nick fails even in the game channel, while the right
// nick works in any channel.
TEST_F(MainWindow, TheOwnerHidesAndShowsTheWindowFromTheChat) {
    form->show();
    const std::string owner = cp("Хозяин");
    chat(owner, "other", cp("!скрыть"));
    EXPECT_TRUE(form->isHidden());
    chat(cp("хозяин"), cp("игра"), cp("!показать"));
    EXPECT_TRUE(form->isHidden());
    chat(owner, "other", cp("!показать"));
    EXPECT_TRUE(form->isVisible());
}

// The hidden line gets a bracketed prefix, checked only by its first character, then nick,
// address, channel and text; the address is the one carried in the packet.
TEST_F(MainWindow, TheLastChannelMessageGoesIntoTheHiddenLine) {
    chat("Nick", cp("игра"), cp("привет"));
    EXPECT_TRUE(form->Edit3->text().endsWith(QStringLiteral("] Nick (10.0.0.7) in игра: привет")));
    EXPECT_TRUE(form->Edit3->text().startsWith(QLatin1Char('[')));
}

// An Interval of "abc" makes every tick throw. With a 5 ms period the error must reach the log and
// the report box, and ticks must go on. They are counted as unshown reports rather than new boxes.
TEST_F(MainWindow, AFailingTickIsReportedAndTheLoopGoesOn) {
    form->Edit2->setText(QStringLiteral("abc"));
    form->bot().wordTimer().setPeriod(5);
    form->bot().wordTimer().switchOn();
    ASSERT_TRUE(waitUntil([&] { return log.str().find("'abc'") != std::string::npos; }));
    EXPECT_NE(log.str().find("'abc' is not a valid integer value."), std::string::npos);
    EXPECT_TRUE(form->errorReport().showing());
    // Still ticking, and still one box.
    const auto reports = form->errorReport().unshown();
    // The unshown count rising past its earlier value proves the loop kept ticking under the open
    // box.
    ASSERT_TRUE(waitUntil([&] { return form->errorReport().unshown() > reports; }));
}

/// The width a control's style needs to show its whole caption: text, indicator, spacing and
/// margins. A push button's style may ask a minimum width of its own (80 pixels for every
/// captioned one in Fusion); that is a look, not a need, and three buttons are 49 wide.
int neededWidth(QWidget* control) {
    // Three branches: push buttons are measured from their style metrics, group boxes by their
    // minimum size hint, and everything else by its size hint.
    QStyle* style = control->style();
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QStyleOptionButton option;
        // initFrom copies the button's state, font and direction into the option, so the metrics
        // below match how the button is drawn.
        option.initFrom(button);
        option.text = button->text();
        // TextShowMnemonic makes an ampersand count as a shortcut marker, not as a visible
        // character.
        const int text = button->fontMetrics().size(Qt::TextShowMnemonic, option.text).width();
        // Width = caption + button margin + a frame on each side + a default indicator on each
        // side, the last only for auto-default buttons.
        return text + style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button) +
               (button->autoDefault()
                    ? 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, button)
                    : 0);
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        return group->minimumSizeHint().width();
    }
    return control->sizeHint().width();  // labels, check boxes and choices
}

// Each captioned control must be at least as wide as its style needs for its caption. A failure
// names the caption and the font family in use, since the result depends on the installed fonts.
TEST_F(MainWindow, EveryCaptionFitsItsControl) {
    TForm1& w = *form;
    const std::initializer_list<QWidget*> captioned = {
        w.Label6,       w.Label8,       w.Label9,       w.Label2,    w.Label12,   w.Label1,
        w.Label11,      w.Label10,      w.Label13,      w.Button1,   w.Button2,   w.Button3,
        w.Button4,      w.Button5,      w.Button6,      w.GroupBox1, w.GroupBox2, w.RadioButton1,
        w.RadioButton2, w.RadioButton3, w.RadioButton4, w.CheckBox1, w.Start,     w.Stop,
        w.Stat,         w.Sled};
    for (QWidget* control : captioned) {
        QString caption;
        if (auto* label = qobject_cast<QLabel*>(control)) {
            caption = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            caption = button->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
            caption = group->title();
        }
        EXPECT_LE(neededWidth(control), control->width())
            << caption.toStdString() << " in " << QFontInfo(control->font()).family().toStdString();
    }
}

// The word timer of the real window on a clock the test moves: a bad Interval fails each
// tick and keeps the period; the first tick that reads a good value, one old period later,
// goes on with it. Only a tick reads the field, so typing or saving changes nothing before.
TEST_F(MainWindow, ABadIntervalFailsEachTickAndTheFirstGoodOneGoesOn) {
    using Clock = QtWordTimer::Clock;
    // The timer reads time only from the lambda below, so nothing happens until advance() moves
    // now and tells the timer.
    Clock::time_point now = Clock::now();
    QtWordTimer& timer = form->bot().wordTimer();
    timer.setTimeSource([&] { return now; });
    // advance() moves the clock, lets the timer see the jump, then runs pending events so that a
    // due tick fires before the next check.
    auto advance = [&](std::chrono::milliseconds by) {
        now += by;
        timer.timeMoved();
        QCoreApplication::processEvents();
    };
    const GameState& game = form->bot().game().state();
    auto words = [&] { return game.IdleWords; };

    // Setting Edit7 to 100 words keeps the run going through the whole test.
    form->Edit7->setText(QStringLiteral("100"));
    form->Edit2->setText(QStringLiteral("8"));
    // The start command from an admin nick, in the game channel, starts the run.
    chat(cp("Модератор"), cp("игра"), cp("!старт"));  // only admins may start here
    ASSERT_TRUE(game.GameRunning);
    // One millisecond short of 50 s no word has been given; the next millisecond gives the first
    // and sets the 8 s period from Edit2.
    advance(49999ms);
    EXPECT_EQ(words(), 0);
    advance(1ms);  // the first tick of the run comes after 50 s, and sets 8 s
    EXPECT_EQ(words(), 1);
    EXPECT_EQ(timer.period(), 8000u);

    // With "abc" each 8 s tick fails and is logged. The word count and the 8000 ms period stay as
    // they were, and the second failure is counted once as unshown under the box from the first.
    form->Edit2->setText(QStringLiteral("abc"));
    advance(8s);
    EXPECT_EQ(words(), 1);
    EXPECT_NE(log.str().find("'abc' is not a valid integer value."), std::string::npos);
    advance(8s);
    EXPECT_EQ(words(), 1);
    EXPECT_EQ(timer.period(), 8000u);
    EXPECT_EQ(form->errorReport().unshown(), 1u);

    // Closing the box and saving with "3" change nothing yet: the timer still waits 8 s from the
    // last failing tick.
    form->errorReport().box()->close();
    form->Edit2->setText(QStringLiteral("3"));
    form->Button1->click();  // saving reads no Interval either
    // After 3 s nothing has happened; after 5 s more, 8 s in all, the tick reads 3, gives word 2
    // and sets 3000 ms; the next 3 s give word 3.
    advance(3s);
    EXPECT_EQ(words(), 1);
    advance(5s);  // one old period after the last failing tick
    EXPECT_EQ(words(), 2);
    EXPECT_EQ(timer.period(), 3000u);
    advance(3s);
    EXPECT_EQ(words(), 3);
    EXPECT_TRUE(game.GameRunning);
}

}  // namespace

// The way back to a hidden window: the tray icon where the desktop has a tray, and otherwise
// one line that says what is left.
#include "ui/hidden_window_tray.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <sstream>

#include "ui/Unit1.h"
#include "window_fixture.h"

namespace {

const std::string kNoWayBack =
    "The window is hidden and this desktop has no system tray: only «!показать» from the "
    "owner's nick brings it back, and «Владелец бота» is empty (set it in the Vladelec= line of "
    "settings.txt, read at the next start). Ctrl+C or SIGTERM ends the bot.\n";

// Whether the desktop has a tray is the desktop's; the icon and its menu are the real ones.
TEST(HiddenWindowTray, ItsIconShowsTheWindowAgainOrEndsTheBot) {
    int shown = 0;
    int ended = 0;
    std::ostringstream log;
    HiddenWindowTray tray({[&] { ++shown; }, [&] { ++ended; }}, log, [] { return true; });
    EXPECT_EQ(tray.icon(), nullptr);

    tray.windowHidden(true);
    ASSERT_NE(tray.icon(), nullptr);
    EXPECT_TRUE(tray.icon()->isVisible());
    EXPECT_FALSE(tray.icon()->icon().isNull());
    ASSERT_NE(tray.icon()->contextMenu(), nullptr);
    const QList<QAction*> actions = tray.icon()->contextMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Показать окно"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Завершить"));

    actions[0]->trigger();
    EXPECT_EQ(shown, 1);
    emit tray.icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(shown, 2);
    // The menu's own click opens the menu, nothing else.
    emit tray.icon()->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(shown, 2);
    actions[1]->trigger();
    EXPECT_EQ(ended, 1);

    tray.windowShown();
    EXPECT_FALSE(tray.icon()->isVisible());
    // A tray is a way back: the owner's nick need not be set.
    EXPECT_EQ(log.str(), "");
}

class HiddenMainWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        create().show();
    }
};

TEST_F(HiddenMainWindow, WithoutATrayAndAnOwnerSaysWhatIsLeft) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        GTEST_SKIP() << "this desktop has a system tray";
    }
    struct Row {
        const char* name;
        QString owner;
        std::string says;
    };
    const Row rows[] = {
        {"no owner nick", QString(), kNoWayBack},
        {"an owner nick, whose «!показать» brings it back", QStringLiteral("Хозяин"), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log.str("");
        form->Edit4->setText(row.owner);
        form->Button5->click();
        EXPECT_TRUE(form->isHidden());
        EXPECT_EQ(form->tray().icon(), nullptr);
        EXPECT_EQ(log.str(), row.says);
        form->showWindow();
    }
}

TEST_F(HiddenMainWindow, TheTrayIconBringsItBack) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        GTEST_SKIP() << "this desktop has no system tray";
    }
    form->Button5->click();
    ASSERT_NE(form->tray().icon(), nullptr);
    EXPECT_TRUE(form->tray().icon()->isVisible());
    form->tray().icon()->contextMenu()->actions().at(0)->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->tray().icon()->isVisible());
}

}  // namespace

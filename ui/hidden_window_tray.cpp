/*
 * Gives the hidden main window a way back: windowHidden shows a tray icon, built on first need,
 * when the desktop has a tray, or else logs one line when no owner nick is set; windowShown hides
 * the icon again. The icon's menu and its click both call the owner's actions.
 */
#include "ui/hidden_window_tray.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <ostream>

#include "ui/version.h"

HiddenWindowTray::HiddenWindowTray(Actions actions, std::ostream& log,
                                   std::function<bool()> trayAvailable)
    : m_actions(std::move(actions)), m_log(log), m_trayAvailable(std::move(trayAvailable)) {}

HiddenWindowTray::~HiddenWindowTray() = default;

void HiddenWindowTray::windowHidden(bool ownerNickEmpty) {
    // Asked on every hide, so a tray that appears later is used from then on.
    if (m_trayAvailable()) {
        if (!m_icon) {
            makeIcon();
        }
        m_icon->show();
        return;
    }
    // With an owner nick set, «!показать» can still bring the window back, so nothing is logged;
    // otherwise the line repeats on each hide.
    if (ownerNickEmpty) {
        m_log << "The window is hidden and this desktop has no system tray: only «!показать» from "
                 "the owner's nick brings it back, and «Владелец бота» is empty (set it in the "
                 "Vladelec= line of settings.txt, read at the next start). Ctrl+C or SIGTERM "
                 "ends the bot."
              << std::endl;
    }
}

void HiddenWindowTray::windowShown() {
    if (m_icon) {
        m_icon->hide();
    }
}

void HiddenWindowTray::makeIcon() {
    // Made before the icon and declared before it, so the menu outlives the icon that points at
    // it.
    m_menu = std::make_unique<QMenu>();
    QObject::connect(m_menu->addAction(QStringLiteral("Показать окно")), &QAction::triggered,
                     m_menu.get(), [this] { m_actions.showWindow(); });
    QObject::connect(m_menu->addAction(QStringLiteral("Завершить")), &QAction::triggered,
                     m_menu.get(), [this] { m_actions.endBot(); });
    m_icon = std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/bukvomes.png")));
    m_icon->setToolTip(QString::fromUtf8(version::kApplicationTitle));
    m_icon->setContextMenu(m_menu.get());
    QObject::connect(
        m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(),
        [this](QSystemTrayIcon::ActivationReason reason) {
            // A single or double click shows the window; a context click only opens the menu.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                m_actions.showWindow();
            }
        });
}

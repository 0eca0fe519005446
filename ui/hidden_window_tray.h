#pragma once

#include <functional>
#include <iosfwd>
#include <memory>

class QSystemTrayIcon;
class QMenu;

/// The way back to the hidden main window: while it is hidden, an icon in the desktop's system
/// tray shows it again or ends the bot. Where the desktop has no tray and no owner nick is set,
/// so that no «!показать» can come, one line on the log says what is left.
class HiddenWindowTray {
public:
    struct Actions {
        std::function<void()> showWindow;
        std::function<void()> endBot;
    };

    /// trayAvailable tells whether the desktop has a system tray now.
    HiddenWindowTray(Actions actions, std::ostream& log, std::function<bool()> trayAvailable);
    ~HiddenWindowTray();
    HiddenWindowTray(const HiddenWindowTray&) = delete;
    HiddenWindowTray& operator=(const HiddenWindowTray&) = delete;

    void windowHidden(bool ownerNickEmpty);
    void windowShown();

    /// None until the window was first hidden where the desktop had a tray.
    QSystemTrayIcon* icon() const { return m_icon.get(); }

private:
    void makeIcon();

    Actions m_actions;
    std::ostream& m_log;
    std::function<bool()> m_trayAvailable;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

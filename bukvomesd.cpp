// The bot without a window, for servers: the window program's start-up in the folder it is
// started in, with the settings as the file holds them and the general error report on
// standard error, then the event loop until a stop signal. A start-up that stopped (a missing
// file, a port it cannot open) ends it with status 1, so that a service manager sees it; a
// good one tells the service manager that the bot is ready.
#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "data/operator_settings.h"
#include "game/seams.h"
#include "link/UDP.h"
#include "platform/quit_on_signal.h"
#include "platform/service_manager.h"
#include "ui/bot.h"
#include "ui/command_line.h"
#include "ui/log_report.h"
#include "ui/startup_notes.h"
#include "ui/version.h"

namespace {

/// With no window, the owner's «!скрыть» and «!показать» have nothing to hide or show, and
/// the last message has no field to go to.
class NoWindow : public GameWindow {
public:
    void hideWindow() override {}
    void showWindow() override {}
    void setLastMessage(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (command_line::answered(arguments, false, std::cout)) {
        return 0;
    }
    if (!arguments.empty()) {
        std::cerr << "bukvomesd: it takes no arguments, only its working folder; see --help\n";
        return 2;
    }
    // Before any thread exists, so that every thread leaves these signals to the loop.
    QuitOnSignal::blockSignals();
    // A reader of the report lines that goes away must not take the bot with it.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QString::fromUtf8(version::kFileVersion));
    QuitOnSignal quitOnSignal;

    PlainSettings settings;
    NoWindow window;
    LogReport report(std::cerr);
    Bot bot(BotSeams{settings, window, report, std::cerr});
    if (!bot.startUp()) {
        return 1;
    }
    // A service of Type=notify counts as started only now, when the bot hears its chat host.
    const TUDP& udp = *bot.endpoint();
    const std::string status = startup_notes::listening(
        startup_notes::boundPort(udp.handle(), udp.LocalPort()), QDir::currentPath().toStdString());
    if (const int error = service_manager::notifyReady(status); error != 0) {
        std::cerr << "bukvomesd: cannot tell the service manager that the bot listens: "
                  << std::strerror(error) << std::endl;
    }
    return QCoreApplication::exec();
}

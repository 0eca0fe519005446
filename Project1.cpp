// The program entry: the application, the main window (whose creation runs the start-up),
// the help window, and the event loop until the main window is closed. No argument changes
// what the bot does; --help and --version only print.
#include <QApplication>
#include <QIcon>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "platform/quit_on_signal.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/command_line.h"
#include "ui/qt_notices.h"
#include "ui/version.h"

int main(int argc, char** argv) {
    // Before the application, which would need a display for them.
    if (command_line::answered(std::vector<std::string>(argv + 1, argv + argc), true, std::cout)) {
        return 0;
    }
    // Before any thread exists, so that every thread leaves these signals to the loop.
    QuitOnSignal::blockSignals();
    // A reader of the report lines that goes away must not take the bot with it.
    std::signal(SIGPIPE, SIG_IGN);

    // Before the application, whose platform may already speak.
    filterPlatformNotices();
    QApplication app(argc, argv);
    // What is left once the application took its own options, such as -platform.
    for (const QString& argument : QApplication::arguments().mid(1)) {
        std::cerr << "bukvomes: ignoring the argument '" << argument.toStdString()
                  << "': the bot takes none and works in the current folder; see --help"
                  << std::endl;
    }
    QApplication::setApplicationName(QString::fromUtf8(version::kApplicationName));
    QApplication::setApplicationVersion(QString::fromUtf8(version::kFileVersion));
    app.setProperty("productVersion", QString::fromUtf8(version::kProductVersion));
    app.setProperty("description", QString::fromUtf8(version::kDescription));
    QApplication::setDesktopFileName(QString::fromUtf8(version::kApplicationName));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/bukvomes.png")));
    // A report box or the help window may outlive a hidden main window; only closing the
    // main window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    QuitOnSignal quitOnSignal;
    TForm1 Form1(std::cerr);
    TForm2 Form2;
    Form1.setHelpWindow(&Form2);
    Form1.show();
    return QApplication::exec();
}

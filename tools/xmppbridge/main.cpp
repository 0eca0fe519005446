// xmppbridge: puts the bot into a multi-user chat room; see xmpp::kUsage.

#include <QCoreApplication>

#include <strophe.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/quit_on_signal.h"
#include "tools/cli/secret_file.h"
#include "tools/xmppbridge/xmpp_options.h"
#include "tools/xmppbridge/xmpp_runner.h"

int main(int argc, char** argv) {
    QuitOnSignal::blockSignals();
    const auto parsed = xmpp::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    // Help is looked at before the error, so --help prints the usage and exits 0 even beside a bad
    // option.
    if (parsed.options.common.help) {
        std::cout << xmpp::kUsage;
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "xmppbridge: " << parsed.error << "; see --help\n";
        return 2;
    }
    const xmpp::Options& o = parsed.options;
    cli::Secret password = cli::readSecret(o.passwordFile, "--password-file");
    if (!password.value) {
        std::cerr << "xmppbridge: " << password.error << "\n";
        return 2;
    }
    // The password was read; a file others may read only draws a warning.
    if (password.othersMayRead) {
        xmpp::XmppRunner::writeLog("warning: others may read the password file " + o.passwordFile +
                                   "; chmod 600 it");
    }

    QCoreApplication app(argc, argv);
    QuitOnSignal quitOnSignal;
    xmpp_initialize();
    // Stays 1 when the runner fails to start, so the process exits 1 without entering the event
    // loop.
    int status = 1;
    {
        // The inner scope destroys the runner before xmpp_shutdown, so libstrophe is shut down
        // only after the runner is gone.
        xmpp::XmppRunner runner(o, *password.value);
        if (runner.start()) {
            status = QCoreApplication::exec();
            runner.stop();
            xmpp::XmppRunner::writeLog("stopped");
        }
    }
    xmpp_shutdown();
    return status;
}

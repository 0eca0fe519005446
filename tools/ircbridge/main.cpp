// ircbridge: puts the bot into an IRC channel; see bridge::kUsage.

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "bridge_runner.h"
#include "platform/quit_on_signal.h"
#include "tools/cli/secret_file.h"
#include "tools/ircbridge/bridge_options.h"

namespace {

// Prints the error and gives nullopt when the file cannot be read. A readable file that others may
// read still gives its value, with a warning.
std::optional<std::string> readSecret(const std::string& path, const char* flag) {
    cli::Secret secret = cli::readSecret(path, flag);
    if (!secret.value) {
        std::cerr << "ircbridge: " << secret.error << "\n";
    } else if (secret.othersMayRead) {
        bridge::BridgeRunner::logLine("warning: others may read the password file " + path +
                                      "; chmod 600 it");
    }
    return secret.value;
}

}  // namespace

int main(int argc, char** argv) {
    QuitOnSignal::blockSignals();
    const auto parsed = bridge::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    // Help is checked before the parse error, so --help works even alongside a bad option.
    if (parsed.options.common.help) {
        std::cout << bridge::kUsage;
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "ircbridge: " << parsed.error << "; see --help\n";
        return 2;
    }
    const bridge::Options& o = parsed.options;
    std::string serverPassword;
    std::string accountPassword;
    // Both password files are read before the application object is made; a failure exits with 2,
    // as a usage error does.
    if (!o.serverPasswordFile.empty()) {
        const auto secret = readSecret(o.serverPasswordFile, "--server-password-file");
        if (!secret) {
            return 2;
        }
        serverPassword = *secret;
    }
    if (!o.passwordFile.empty()) {
        const auto secret = readSecret(o.passwordFile, "--password-file");
        if (!secret) {
            return 2;
        }
        accountPassword = *secret;
    }

    QCoreApplication app(argc, argv);
    QuitOnSignal quitOnSignal;
    bridge::BridgeRunner runner(o, serverPassword, accountPassword);
    // A runner that cannot start exits with 1, and the event loop is never entered.
    if (!runner.start()) {
        return 1;
    }
    const int status = QCoreApplication::exec();
    // Runs after the event loop returns, whatever ended it.
    runner.stop();
    bridge::BridgeRunner::logLine("stopped");
    return status;
}

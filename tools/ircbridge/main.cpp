// ircbridge: puts the bot into an IRC channel; see bridge::kUsage.

#include <QCoreApplication>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "bridge_runner.h"
#include "platform/quit_on_signal.h"
#include "tools/ircbridge/bridge_options.h"

namespace {

// The first line of a password file, without its line end.
std::optional<std::string> readSecret(const std::string& path, const char* flag) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        std::cerr << "ircbridge: cannot read the password file " << path << " (" << flag << ")\n";
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.empty()) {
        std::cerr << "ircbridge: the password file " << path << " (" << flag
                  << ") starts with an empty line\n";
        return std::nullopt;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        bridge::BridgeRunner::logLine("warning: others may read the password file " + path +
                                      "; chmod 600 it");
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    QuitOnSignal::blockSignals();
    const auto parsed = bridge::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.options.help) {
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
    if (!runner.start()) {
        return 1;
    }
    const int status = QCoreApplication::exec();
    runner.stop();
    bridge::BridgeRunner::logLine("stopped");
    return status;
}

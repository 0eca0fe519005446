/*
 * Answers the two standard arguments before a program starts its bot: requested picks the request,
 * answered writes the matching text to the stream, and help and version build that text, differing
 * only in whether the caller is the window program. Any other argument is ignored and leads to
 * Run.
 */
#include "ui/command_line.h"

#include <algorithm>
#include <ostream>

#include "data/data_files.h"
#include "ui/installed_paths.h"
#include "ui/version.h"

namespace command_line {

namespace {

const char* programName(bool window) {
    return window ? "bukvomes" : "bukvomesd";
}

// Only a whole argument matches, so "--help=x" or "-hv" is not found.
bool has(const std::vector<std::string>& arguments, const char* argument) {
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

}  // namespace

Request requested(const std::vector<std::string>& arguments) {
    // Help wins when both are given: "--version --help" yields Help.
    if (has(arguments, "--help") || has(arguments, "-h")) {
        return Request::Help;
    }
    return has(arguments, "--version") ? Request::Version : Request::Run;
}

bool answered(const std::vector<std::string>& arguments, bool window, std::ostream& out) {
    switch (requested(arguments)) {
        case Request::Help:
            out << help(window);
            return true;
        case Request::Version:
            out << version(window);
            return true;
        // Run writes nothing and returns false, so the caller goes on to start the bot.
        case Request::Run:
            break;
    }
    return false;
}

std::string help(bool window) {
    std::string text = "usage: " + std::string(programName(window)) + " [--help | --version]\n";
    text += window ? "Bukvomes: the chat bot of the word game «Буквомес», in a window where the "
                     "operator edits\nits settings, phrases, admins and dictionary. It hosts "
                     "the game in one channel of a chat,\nattached to a chat host over UDP; "
                     "bukvomesd is the same bot without a window.\n"
                   : "Bukvomes: the chat bot of the word game «Буквомес», without a window, for "
                     "servers and\nservices. It hosts the game in one channel of a chat, "
                     "attached to a chat host over UDP.\n";
    // The space here plus the one before each name indents the list by two: files a, b, c give "\n
    // a b c".
    text += "\nIt works in the current folder, which holds its six data files:\n ";
    for (const char* file : data_files::kAll) {
        text += ' ';
        text += file;
    }
    // Resolved at each call: beside the running program when installed, else the source text.
    text += "\nThe shipped ones: " + installed_paths::shippedData() + "\n";
    text += "Its settings are in " + std::string(data_files::kSettings);
    text += window ? " and the window; no argument changes what it does.\nReports go to standard "
                     "error; closing the window, Ctrl+C, SIGTERM or SIGHUP end it.\n"
                   : "; it takes no other argument.\nReports go to standard error; Ctrl+C, "
                     "SIGTERM or SIGHUP end it. Exit status 1: the\nstart-up stopped (a missing "
                     "file, a port it cannot open).\n";
    text += "\nREADME: " + installed_paths::readme() + "\n";
    return text;
}

std::string version(bool window) {
    return std::string(programName(window)) + " " + version::kProductVersion + "\n";
}

}  // namespace command_line

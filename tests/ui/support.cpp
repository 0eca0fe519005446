/*
 * WorkFolder makes a fresh QTemporaryDir the process's current directory for the object's life and
 * puts the previous directory back when it is destroyed. write and read put and fetch files by
 * name inside that folder. writeAll lays down a fixed set of small data files plus the settings
 * text the caller supplies. settingsWithPort builds that settings text with settingsFile, and only
 * the port varies.
 */
#include "support.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

WorkFolder::WorkFolder() : m_previous(QDir::currentPath()) {
    // If either step fails the constructor throws, so the destructor never runs and the current
    // directory is left as it was.
    if (!m_dir.isValid() || !QDir::setCurrent(m_dir.path())) {
        throw std::runtime_error("no temporary working folder");
    }
}

WorkFolder::~WorkFolder() {
    // The destructor body runs before m_dir is destroyed, so the old directory is current again by
    // the time the temporary folder is removed.
    QDir::setCurrent(m_previous);
}

void WorkFolder::write(const std::string& name, std::string_view bytes) const {
    QFile file(m_dir.filePath(QString::fromStdString(name)));
    // Truncate keeps the old tail of a longer file from surviving a rewrite, and a short write
    // counts as a failure just like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
        throw std::runtime_error("cannot write " + name);
    }
}

std::optional<std::string> WorkFolder::read(const std::string& name) const {
    QFile file(m_dir.filePath(QString::fromStdString(name)));
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that is missing and a file that cannot be opened both come back as nullopt.
        return std::nullopt;
    }
    return file.readAll().toStdString();
}

void WorkFolder::writeAll(std::string_view settings) const {
    write("slova.txt", cp(" кинолог инок кино лог \r\n"));
    write("spisok.txt", cp("кинолог\r\n"));
    write("scores.txt", cp("5=Петя\r\n"));
    // The settings go in exactly as given, with no cp conversion.
    write("settings.txt", settings);
    write("Fraz.txt", cp("фраза 0\r\nфраза 1\r\n"));
    write("Admins.txt", cp("Модератор\r\n"));
}

std::string settingsWithPort(std::string_view port) {
    using namespace settings_schema;
    // The fixture passes port "0", and the remaining settings are fixed.
    return settingsFile({{kChannel, cp("игра")},
                         {kOwnerNick, cp("Хозяин")},
                         {kSkipPenalty, "-7"},
                         {kPointsRule, "true"},
                         {kPort, std::string(port)},
                         {kStartAdmins, "true"},
                         {kStatAdmins, "true"},
                         {kSledAdmins, "true"}});
}

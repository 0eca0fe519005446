#pragma once

#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <string_view>

#include "data/settings_schema.h"
#include "tests/support/cp1251.h"
#include "tests/support/event_loop.h"
#include "tests/support/lines.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/settings_lines.h"

// What the window tests share beyond the common test support: a working folder with the six
// data files.

/// A fresh temporary folder made the working folder for the test's life.
class WorkFolder {
public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    void write(const std::string& name, std::string_view bytes) const;
    /// nullopt when the file does not exist.
    std::optional<std::string> read(const std::string& name) const;
    /// The six data files, each with a little content, and the given settings.
    void writeAll(std::string_view settings) const;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

/// The fourteen settings lines with the given port; the rest as the defaults hold them.
std::string settingsWithPort(std::string_view port);

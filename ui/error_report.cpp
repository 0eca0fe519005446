#include "ui/error_report.h"

#include <QMessageBox>

#include <ostream>

#include "data/encoding.h"

std::string withFullStop(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        message += '.';
    }
    return message;
}

MessageBoxReport::MessageBoxReport(QString title, std::ostream& log)
    : m_title(std::move(title)), m_log(log) {}

MessageBoxReport::~MessageBoxReport() = default;

bool MessageBoxReport::showing() const {
    return m_box && m_box->isVisible();
}

void MessageBoxReport::report(const std::string& message) {
    const std::string text = encoding::toUtf8(withFullStop(message));

    // One line per report, so that a reader of the stream can tell the reports apart.
    std::string line = text;
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    m_log << line << std::endl;

    if (showing()) {
        // A box on screen already: a second one would pile up on a flood of failures.
        ++m_unshown;
        return;
    }
    if (!m_box) {
        m_box = std::make_unique<QMessageBox>(QMessageBox::Critical, m_title, QString(),
                                              QMessageBox::Ok);
        m_box->setWindowModality(Qt::ApplicationModal);
        // A message quotes what it was given (a field, a file name): never as markup.
        m_box->setTextFormat(Qt::PlainText);
    }
    m_box->setText(QString::fromStdString(text));
    m_box->show();
}

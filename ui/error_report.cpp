#include "ui/error_report.h"

#include <QMessageBox>

#include "data/encoding.h"

MessageBoxReport::MessageBoxReport(QString title, std::ostream& log)
    : m_title(std::move(title)), m_log(log) {}

MessageBoxReport::~MessageBoxReport() = default;

bool MessageBoxReport::showing() const {
    return m_box && m_box->isVisible();
}

void MessageBoxReport::report(const std::string& message) {
    m_log.report(message);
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
    m_box->setText(QString::fromStdString(encoding::toUtf8(withFullStop(message))));
    m_box->show();
}

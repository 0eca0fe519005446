#include "ui/list_box.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "data/encoding.h"
#include "data/linelist.h"

ListBox::ListBox(QPlainTextEdit& box, LineList& list) : m_box(box), m_list(list) {
    m_changed = QObject::connect(&m_box, &QPlainTextEdit::textChanged, &m_box, [this] {
        if (!m_showing) {
            m_dirty = true;
        }
    });
}

ListBox::~ListBox() {
    QObject::disconnect(m_changed);
}

void ListBox::showList() {
    m_showing = true;
    m_box.setPlainText(QString::fromStdString(encoding::toUtf8(m_list.Text())));
    m_showing = false;
    m_dirty = false;
}

void ListBox::syncToList() {
    if (!m_dirty) {
        return;
    }
    // The raw text, not toPlainText(): that one turns no-break spaces into spaces.
    QString text = m_box.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    m_list.SetText(encoding::fromUtf8Lossy(text.toStdString()));
    m_dirty = false;
}

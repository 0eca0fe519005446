#include "ui/list_box.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "data/encoding.h"
#include "data/linelist.h"

/// Fills the box when it is shown or takes the focus (a box out of view can be tabbed into).
class ListBox::Watcher : public QObject {
public:
    explicit Watcher(ListBox& owner) : m_owner(owner) {}

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ShowToParent:
            case QEvent::Show:
                m_owner.fillIfInView();
                break;
            case QEvent::FocusIn:
                if (m_owner.m_waiting) {
                    m_owner.fill();
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    ListBox& m_owner;
};

ListBox::ListBox(QPlainTextEdit& box, LineList& list)
    : m_box(box), m_list(list), m_watcher(std::make_unique<Watcher>(*this)) {
    m_changed = QObject::connect(&m_box, &QPlainTextEdit::textChanged, &m_box, [this] {
        if (!m_showing) {
            // The operator's text is the content now, whether the list's had come in or not.
            m_dirty = true;
            m_waiting = false;
        }
    });
    m_box.installEventFilter(m_watcher.get());
}

ListBox::~ListBox() {
    m_box.removeEventFilter(m_watcher.get());
    QObject::disconnect(m_changed);
}

void ListBox::showList() {
    m_dirty = false;
    m_waiting = true;
    if (inView()) {
        fill();
    } else if (!m_box.document()->isEmpty()) {
        // What it showed is no longer the list's; it is filled anew when it comes into view.
        m_showing = true;
        m_box.clear();
        m_showing = false;
    }
}

void ListBox::fillIfInView() {
    if (m_waiting && inView()) {
        fill();
    }
}

bool ListBox::inView() const {
    const QWidget* parent = m_box.parentWidget();
    if (parent == nullptr) {
        return !m_box.isHidden();
    }
    return m_box.isVisibleTo(parent) && parent->rect().intersects(m_box.geometry());
}

void ListBox::fill() {
    m_showing = true;
    m_box.setPlainText(QString::fromStdString(encoding::toUtf8(m_list.Text())));
    m_showing = false;
    m_waiting = false;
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

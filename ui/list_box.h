#pragma once

#include <QMetaObject>

class LineList;
class QPlainTextEdit;

/// A multi-line box bound to a line list. The list holds Windows-1251 bytes, the box shows
/// them as Unicode. An edit only marks the box dirty; syncToList converts the box's text
/// into the list, so a dictionary of megabytes is converted once per event that reads it,
/// not once per keystroke.
class ListBox {
public:
    ListBox(QPlainTextEdit& box, LineList& list);
    ~ListBox();
    ListBox(const ListBox&) = delete;
    ListBox& operator=(const ListBox&) = delete;

    /// The list's content into the box; the box is clean afterwards.
    void showList();
    /// The box's text into the list, when it was edited since the last sync.
    void syncToList();
    bool dirty() const { return m_dirty; }

    QPlainTextEdit& box() { return m_box; }
    LineList& list() { return m_list; }

private:
    QPlainTextEdit& m_box;
    LineList& m_list;
    QMetaObject::Connection m_changed;
    bool m_dirty = false;
    bool m_showing = false;
};

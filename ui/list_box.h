#pragma once

#include <QMetaObject>

#include <memory>

class LineList;
class QObject;
class QPlainTextEdit;

/// A multi-line box bound to a line list. The list holds Windows-1251 bytes, the box shows
/// them as Unicode. The box is filled when it is in view or takes the focus, so a dictionary
/// of megabytes that nobody opens is never converted or laid out. An edit only marks the box
/// dirty; syncToList converts the box's text into the list, once per event that reads it.
class ListBox {
public:
    ListBox(QPlainTextEdit& box, LineList& list);
    ~ListBox();
    ListBox(const ListBox&) = delete;
    ListBox& operator=(const ListBox&) = delete;

    /// The list's content into the box, at once when the box is in view, else when it comes
    /// into view; the box is clean afterwards.
    void showList();
    /// Fills a box that waits for its list, when the box is now in view.
    void fillIfInView();
    /// The box's text into the list, when it was edited since the last sync.
    void syncToList();
    bool dirty() const { return m_dirty; }
    /// Whether the box holds its list's content (or the operator's edit of it).
    bool filled() const { return !m_waiting; }

    QPlainTextEdit& box() { return m_box; }
    LineList& list() { return m_list; }

private:
    class Watcher;

    bool inView() const;
    void fill();

    QPlainTextEdit& m_box;
    LineList& m_list;
    QMetaObject::Connection m_changed;
    std::unique_ptr<QObject> m_watcher;
    bool m_dirty = false;
    bool m_showing = false;
    bool m_waiting = false;
};

#pragma once
// Shows a cursor over the whole application for a scope: the busy cursor while
// a handler works (the window does not answer until it returns), the arrow
// again over a message box or file dialog that the handler opens.

#include <QApplication>
#include <QCursor>

class ScopedCursor {
public:
    explicit ScopedCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(QCursor(shape)); }
    ~ScopedCursor() { QApplication::restoreOverrideCursor(); }
    ScopedCursor(const ScopedCursor&) = delete;
    ScopedCursor& operator=(const ScopedCursor&) = delete;
};

#pragma once
// The log pane. It keeps the exact text appended to it, and shows it the way
// the log is meant to read: a CR LF pair is a line break, a lone CR or LF is
// not shown at all. Appends beyond the character limit are cut off there.
// The user can read, select and copy the log, not edit it.
//
// It draws only the lines on screen, and of each only the part on screen
// (LogLines), so appending and scrolling stay quick whatever the size of the
// log and of its lines: a text editor widget lays out every line it holds,
// which took seconds for the one long line of a text file shown in full.

#include <QAbstractScrollArea>

#include <string>
#include <string_view>

#include "app/qt/qt_log_lines.h"

class LogPane : public QAbstractScrollArea {
public:
    explicit LogPane(QWidget* parent);

    // Appends at the very end, puts the caret there and scrolls it into view.
    void append(std::string_view text);
    // Everything appended so far, byte for byte.
    const std::string& exactText() const { return m_text; }
    // Starts over with an empty pane.
    void clearAll();
    void setLimit(int characters) { m_limit = characters; }

    // What the pane shows, its lines joined by '\n'.
    QString shownText() const;
    QString selectedText() const;
    void selectAll();
    // The selection to the clipboard.
    void copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString shownForm(const QString& text);
    int lineHeight() const;
    // The place under a point of the viewport.
    LogPosition positionAt(const QPoint& point) const;
    void updateScrollBars();
    // Scrolls so that the caret (the end of the text) can be seen.
    void showCaret();
    void select(LogPosition anchor, LogPosition caret);

    std::string m_text;
    qsizetype m_characters = 0;
    int m_limit = 30000;  // the default of a multi-line box until a handler raises it
    bool m_endsWithCr = false;
    LogLines m_lines;
    LogPosition m_anchor, m_caret;  // the selection lies between them
    bool m_selecting = false;
};

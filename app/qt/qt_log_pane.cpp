#include "app/qt/qt_log_pane.h"

#include <QKeyEvent>
#include <QTextCursor>

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The log is the only record of what the program did: the user reads,
    // selects and copies it, and can neither edit nor undo the program's lines.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    m_sinceRepaint.start();
}

// Enter in the log does nothing: read-only, it would otherwise reach the
// dialog and click "鍵を保存して終了".
void LogPane::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LogPane::append(const std::string& text) {
    qsizetype room = m_limit - m_characters;
    if (room <= 0) return;
    QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (decoded.size() > room) {
        decoded.truncate(room);
        m_text += decoded.toStdString();
    } else {
        m_text += text;
    }
    m_characters += decoded.size();

    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(shownForm(decoded));
    setTextCursor(end);
    ensureCursorVisible();
    showProgress(decoded);
}

void LogPane::clearAll() {
    clear();
    m_text.clear();
    m_characters = 0;
    m_endsWithCr = false;
}

// CR LF becomes a line break, also when the pair is split over two appends;
// every other CR or LF is dropped from the display.
QString LogPane::shownForm(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        bool afterCr = i > 0 ? text[i - 1] == u'\r' : m_endsWithCr;
        if (c == u'\n' && afterCr)
            shown += u'\n';
        else if (c != u'\r' && c != u'\n')
            shown += c;
    }
    if (!text.isEmpty()) m_endsWithCr = text.back() == u'\r';
    return shown;
}

// Handlers append while they keep the one thread busy, so the pane gets no
// chance to paint until they return. Painting it at once after each finished
// message keeps "please wait" and progress visible; the many small appends of a
// hexadecimal dump are painted at most every 100 ms.
void LogPane::showProgress(const QString& text) {
    bool finishedMessage = text.endsWith(u'\n');
    if (!finishedMessage && m_sinceRepaint.elapsed() < 100) return;
    repaint();
    m_sinceRepaint.restart();
}

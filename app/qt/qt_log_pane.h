#pragma once
// The log pane. It keeps the exact text appended to it, and shows it the way
// the log is meant to read: a CR LF pair is a line break, a lone CR or LF is
// not shown at all. Appends beyond the character limit are cut off there.
// The user can read, select and copy the log, not edit it.

#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <string>

class LogPane : public QPlainTextEdit {
public:
    explicit LogPane(QWidget* parent);

    // Appends at the very end, puts the caret there and scrolls it into view.
    void append(const std::string& text);
    // Everything appended so far, byte for byte.
    const std::string& exactText() const { return m_text; }
    // Starts over with an empty pane.
    void clearAll();
    void setLimit(int characters) { m_limit = characters; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString shownForm(const QString& text);
    void showProgress(const QString& text);

    std::string m_text;
    qsizetype m_characters = 0;
    int m_limit = 30000;  // the default of a multi-line box until a handler raises it
    bool m_endsWithCr = false;
    QElapsedTimer m_sinceRepaint;
};

#pragma once
// The lines the log pane shows, with what it needs to draw only the part on
// screen: every line's width and, every LogLines::Chunk characters of the
// whole text, the x at which that character starts on its line. Appending
// costs a table look-up per character and nothing is laid out, so a line of a
// million characters appends and draws as fast as a short one.

#include <QFontMetrics>
#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

// A place between two characters: the line, and the characters before it on
// that line.
struct LogPosition {
    qsizetype line = 0;
    qsizetype column = 0;
    auto operator<=>(const LogPosition&) const = default;
};

class LogLines {
public:
    static constexpr qsizetype Chunk = 256;

    explicit LogLines(const QFontMetrics& metrics);

    // Appends shown text: '\n' starts a new line, every other character
    // goes onto the last line.
    void append(QStringView text);
    void clear();
    // Measures every character again with another font.
    void setMetrics(const QFontMetrics& metrics);

    qsizetype count() const { return static_cast<qsizetype>(m_starts.size()); }
    QStringView text(qsizetype line) const;
    int width(qsizetype line) const { return m_widths[static_cast<std::size_t>(line)]; }
    int widest() const { return m_widest; }
    LogPosition end() const { return {count() - 1, text(count() - 1).size()}; }

    // The x at which a column of a line starts.
    int xOf(LogPosition at) const;
    // The column whose left half or the previous one's right half holds x.
    qsizetype columnAt(qsizetype line, int x) const;
    // The columns of a line that touch [left, right) in x: [first, last), and
    // the x at which `first` starts. Whole chunks, so a draw starts on a
    // chunk's first character.
    struct Span {
        qsizetype first, last;
        int x;
    };
    Span spanBetween(qsizetype line, int left, int right) const;
    // The shown text from one place to another, lines joined by '\n'.
    QString textBetween(LogPosition from, LogPosition to) const;

private:
    qsizetype startOf(qsizetype line) const { return m_starts[static_cast<std::size_t>(line)]; }
    qsizetype endOf(qsizetype line) const;
    int advance(QChar c);
    // The last chunk that starts on the line at or left of x: its first
    // character (an index into m_text) and x; the line's start and 0 when none.
    std::pair<qsizetype, int> chunkAt(qsizetype line, int x) const;

    QFontMetrics m_metrics;
    std::vector<int> m_advances;  // per UTF-16 unit, measured when first met; -1 before
    QString m_text;                 // every line, without line breaks
    std::vector<qsizetype> m_starts;  // where each line starts in m_text
    std::vector<int> m_widths;        // each line's width
    std::vector<int> m_chunkX;        // x on its line of m_text[k * Chunk]
    int m_widest = 0;
};

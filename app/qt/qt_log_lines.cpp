#include "app/qt/qt_log_lines.h"

#include <algorithm>

LogLines::LogLines(const QFontMetrics& metrics) : m_metrics(metrics), m_advances(0x10000, -1) { clear(); }

void LogLines::clear() {
    m_lines.assign(1, Line{});
    m_lines.back().chunkStarts.push_back(0);
    m_widest = 0;
}

void LogLines::setMetrics(const QFontMetrics& metrics) {
    m_metrics = metrics;
    std::fill(m_advances.begin(), m_advances.end(), -1);
    m_widest = 0;
    for (Line& line : m_lines) {
        const QString text = std::move(line.text);
        line = Line{};
        line.chunkStarts.push_back(0);
        measure(line, text);
        line.text = text;
        m_widest = std::max(m_widest, line.width);
    }
}

// Characters are measured one by one: a line's width is the sum of its
// characters' advances (kerning between them is left out). A surrogate pair
// counts as one character of the replacement glyph's width.
int LogLines::advance(QChar c) {
    int& known = m_advances[c.unicode()];
    if (known < 0) {
        if (c.isLowSurrogate())
            known = 0;
        else
            known = m_metrics.horizontalAdvance(c.isHighSurrogate() ? QChar(QChar::ReplacementCharacter) : c);
    }
    return known;
}

// chunkStarts gets an entry for every chunk the added characters begin.
void LogLines::measure(Line& line, QStringView added) {
    qsizetype column = line.text.size();
    for (QChar c : added) {
        if (column > 0 && column % Chunk == 0) line.chunkStarts.push_back(line.width);
        line.width += advance(c);
        ++column;
    }
}

void LogLines::append(QStringView text) {
    while (!text.isEmpty()) {
        const qsizetype lineEnd = text.indexOf(u'\n');
        const QStringView piece = lineEnd < 0 ? text : text.first(lineEnd);
        Line& line = m_lines.back();
        measure(line, piece);
        line.text += piece;
        m_widest = std::max(m_widest, line.width);
        if (lineEnd < 0) return;
        m_lines.emplace_back();
        m_lines.back().chunkStarts.push_back(0);
        text = text.sliced(lineEnd + 1);
    }
}

int LogLines::xOf(LogPosition at) const {
    const Line& line = m_lines[static_cast<std::size_t>(at.line)];
    const qsizetype column = std::clamp<qsizetype>(at.column, 0, line.text.size());
    const qsizetype chunk = column / Chunk;
    int x = line.chunkStarts[static_cast<std::size_t>(chunk)];
    for (qsizetype i = chunk * Chunk; i < column; ++i) x += m_advances[line.text[i].unicode()];
    return x;
}

qsizetype LogLines::columnAt(qsizetype line, int x) const {
    const Line& l = m_lines[static_cast<std::size_t>(line)];
    auto after = std::upper_bound(l.chunkStarts.begin(), l.chunkStarts.end(), x);
    const qsizetype chunk = std::max<qsizetype>(after - l.chunkStarts.begin() - 1, 0);
    int left = l.chunkStarts[static_cast<std::size_t>(chunk)];
    for (qsizetype i = chunk * Chunk; i < l.text.size(); ++i) {
        const int w = m_advances[l.text[i].unicode()];
        if (x < left + w / 2) return i;
        left += w;
    }
    return l.text.size();
}

LogLines::Span LogLines::spanBetween(qsizetype line, int left, int right) const {
    const Line& l = m_lines[static_cast<std::size_t>(line)];
    auto firstAfter = std::upper_bound(l.chunkStarts.begin(), l.chunkStarts.end(), left);
    const qsizetype first = std::max<qsizetype>(firstAfter - l.chunkStarts.begin() - 1, 0);
    auto lastAfter = std::upper_bound(l.chunkStarts.begin(), l.chunkStarts.end(), right);
    const qsizetype last = lastAfter - l.chunkStarts.begin();
    return {std::min(first * Chunk, l.text.size()), std::min(last * Chunk, l.text.size()),
            l.chunkStarts[static_cast<std::size_t>(first)]};
}

QString LogLines::textBetween(LogPosition from, LogPosition to) const {
    if (to < from) std::swap(from, to);
    if (from.line == to.line) return text(from.line).mid(from.column, to.column - from.column);
    QString result = text(from.line).mid(from.column);
    for (qsizetype i = from.line + 1; i < to.line; ++i) result += u'\n' + text(i);
    result += u'\n' + text(to.line).left(to.column);
    return result;
}

/*
 * Keeps the log as one string of all lines without their line feeds, with each line's start offset
 * and pixel width and the x offset of every Chunk-th stored character, so positions and widths are
 * found without measuring whole lines. Advances are cached per UTF-16 code unit in a 65536-entry
 * table, -1 meaning not yet measured; setMetrics clears that table and rebuilds everything from
 * the text.
 */
#include "app/qt/qt_log_lines.h"

#include <algorithm>

LogLines::LogLines(const QFontMetrics& metrics) : m_metrics(metrics), m_advances(0x10000, -1) { clear(); }

void LogLines::clear() {
    m_text.clear();
    // An empty log still has one empty line at offset 0 with width 0, so append always has a last
    // line to extend.
    m_starts.assign(1, 0);
    m_widths.assign(1, 0);
    m_chunkX.clear();
    m_widest = 0;
}

void LogLines::setMetrics(const QFontMetrics& metrics) {
    m_metrics = metrics;
    std::fill(m_advances.begin(), m_advances.end(), -1);
    // Copied out before clear empties it; rejoined with line feeds, it is appended again so every
    // width and chunk offset is measured with the new metrics.
    const QString text = textBetween({}, end());
    clear();
    append(text);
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

// Two passes: the first measures characters and records line starts, widths and chunk offsets,
// counting only characters that are not line feeds so offsets match m_text; the second copies the
// text without its line feeds.
void LogLines::append(QStringView text) {
    qsizetype at = m_text.size();
    int width = m_widths.back();
    for (QChar c : text) {
        if (c == u'\n') {
            m_widest = std::max(m_widest, width);
            m_widths.back() = width;
            // The next line starts at the current offset, since line feeds are not stored.
            m_starts.push_back(at);
            m_widths.push_back(0);
            width = 0;
            continue;
        }
        // The chunk starting here records its x within its own line.
        if (at % Chunk == 0) m_chunkX.push_back(width);
        width += advance(c);
        ++at;
    }
    m_widest = std::max(m_widest, width);
    m_widths.back() = width;
    m_text.reserve(at);
    for (qsizetype begin = 0; begin < text.size();) {
        qsizetype lineEnd = text.indexOf(u'\n', begin);
        if (lineEnd < 0) lineEnd = text.size();
        m_text += text.sliced(begin, lineEnd - begin);
        begin = lineEnd + 1;
    }
}

qsizetype LogLines::endOf(qsizetype line) const {
    // The last line ends at the end of the text.
    return line + 1 < count() ? startOf(line + 1) : m_text.size();
}

QStringView LogLines::text(qsizetype line) const {
    return QStringView(m_text).sliced(startOf(line), endOf(line) - startOf(line));
}

// Finds, by binary search over the line's chunk offsets, the last chunk starting on the line at or
// left of x; with none there, the line's start at x 0.
std::pair<qsizetype, int> LogLines::chunkAt(qsizetype line, int x) const {
    const qsizetype first = (startOf(line) + Chunk - 1) / Chunk;   // chunks that start on the line
    const qsizetype last = (endOf(line) + Chunk - 1) / Chunk;      // one past them
    auto begin = m_chunkX.begin() + first, end = m_chunkX.begin() + std::max(first, last);
    auto after = std::upper_bound(begin, end, x);
    if (after == begin) return {startOf(line), 0};
    const qsizetype chunk = after - m_chunkX.begin() - 1;
    return {chunk * Chunk, m_chunkX[static_cast<std::size_t>(chunk)]};
}

// From the chunk that holds the character before the column.
int LogLines::xOf(LogPosition at) const {
    const qsizetype start = startOf(at.line);
    const qsizetype target = start + std::clamp<qsizetype>(at.column, 0, text(at.line).size());
    if (target == start) return 0;
    // Start of the chunk holding the character before the target; if that chunk starts on an
    // earlier line, measuring begins at the line's start with x 0.
    qsizetype i = (target - 1) / Chunk * Chunk;
    int x = 0;
    if (i >= start)
        x = m_chunkX[static_cast<std::size_t>(i / Chunk)];
    else
        i = start;
    // Every stored character was measured by append, so the cached advances are all filled.
    for (; i < target; ++i) x += m_advances[m_text[i].unicode()];
    return x;
}

qsizetype LogLines::columnAt(qsizetype line, int x) const {
    auto [i, left] = chunkAt(line, x);
    for (; i < endOf(line); ++i) {
        const int w = m_advances[m_text[i].unicode()];
        // x left of a character's middle gives the column before it.
        if (x < left + w / 2) break;
        left += w;
    }
    return i - startOf(line);
}

LogLines::Span LogLines::spanBetween(qsizetype line, int left, int right) const {
    const auto [first, x] = chunkAt(line, left);
    auto [lastChunk, lastX] = chunkAt(line, right);
    // Extended to the end of the chunk holding right, capped at the line's end, so the span covers
    // each character that may show between left and right.
    const qsizetype last = std::min(lastChunk + Chunk - lastChunk % Chunk, endOf(line));
    return {first - startOf(line), last - startOf(line), x};
}

QString LogLines::textBetween(LogPosition from, LogPosition to) const {
    // Positions come in either order; lines after the first are joined with line feeds, putting
    // back the breaks that m_text leaves out.
    if (to < from) std::swap(from, to);
    if (from.line == to.line) return text(from.line).mid(from.column, to.column - from.column).toString();
    QString result = text(from.line).mid(from.column).toString();
    for (qsizetype i = from.line + 1; i < to.line; ++i) {
        result += u'\n';
        result += text(i);
    }
    result += u'\n';
    result += text(to.line).left(to.column);
    return result;
}

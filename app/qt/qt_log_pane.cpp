#include "app/qt/qt_log_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Space around the text, as a text box leaves it.
constexpr int Margin = 4;
constexpr int HorizontalStep = 20;

}  // namespace

LogPane::LogPane(QWidget* parent) : QAbstractScrollArea(parent), m_lines(fontMetrics()) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    horizontalScrollBar()->setSingleStep(HorizontalStep);
    updateScrollBars();
}

void LogPane::append(std::string_view text) {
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
    m_lines.append(shownForm(decoded));
    updateScrollBars();
    showCaret();
    viewport()->update();
}

void LogPane::clearAll() {
    m_text.clear();
    m_characters = 0;
    m_endsWithCr = false;
    m_lines.clear();
    m_anchor = m_caret = {};
    updateScrollBars();
    viewport()->update();
}

// CR LF becomes a line break, also when the pair is split over two appends;
// every other CR or LF is dropped from the display.
QString LogPane::shownForm(const QString& text) {
    QString shown(text.size(), Qt::Uninitialized);
    QChar* out = shown.data();
    bool afterCr = m_endsWithCr;
    for (QChar c : text) {
        if (c == u'\n' && afterCr)
            *out++ = c;
        else if (c != u'\r' && c != u'\n')
            *out++ = c;
        afterCr = c == u'\r';
    }
    m_endsWithCr = afterCr;
    shown.truncate(out - shown.constData());
    return shown;
}

QString LogPane::shownText() const { return m_lines.textBetween({}, m_lines.end()); }
QString LogPane::selectedText() const { return m_lines.textBetween(m_anchor, m_caret); }

void LogPane::selectAll() { select({}, m_lines.end()); }

void LogPane::copy() const {
    if (m_anchor != m_caret) QApplication::clipboard()->setText(selectedText());
}

void LogPane::select(LogPosition anchor, LogPosition caret) {
    m_anchor = anchor;
    m_caret = caret;
    viewport()->update();
}

int LogPane::lineHeight() const { return fontMetrics().height(); }

// The vertical bar counts lines, the horizontal one pixels.
void LogPane::updateScrollBars() {
    const int visibleLines = std::max(1, (viewport()->height() - Margin) / lineHeight());
    verticalScrollBar()->setPageStep(visibleLines);
    verticalScrollBar()->setRange(0, static_cast<int>(std::max<qsizetype>(0, m_lines.count() - visibleLines)));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, m_lines.widest() + 2 * Margin - viewport()->width()));
}

// As a text box scrolls to its caret: the last line into view and, when the
// end of the text is off screen sideways, that end to the middle.
void LogPane::showCaret() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    const int caretX = m_lines.xOf(m_lines.end()) + Margin;
    QScrollBar* h = horizontalScrollBar();
    if (caretX < h->value() || caretX > h->value() + viewport()->width() - Margin)
        h->setValue(caretX - viewport()->width() / 2);
}

LogPosition LogPane::positionAt(const QPoint& point) const {
    const qsizetype line = std::clamp<qsizetype>(verticalScrollBar()->value() + (point.y() - Margin) / lineHeight(), 0,
                                                 m_lines.count() - 1);
    const int x = point.x() - Margin + horizontalScrollBar()->value();
    return {line, m_lines.columnAt(line, x)};
}

void LogPane::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int height = lineHeight(), ascent = fontMetrics().ascent();
    const int left = horizontalScrollBar()->value(), right = left + viewport()->width();
    const LogPosition from = std::min(m_anchor, m_caret), to = std::max(m_anchor, m_caret);
    const QPalette& colours = palette();
    for (qsizetype line = verticalScrollBar()->value(), top = Margin;
         line < m_lines.count() && top < viewport()->height(); ++line, top += height) {
        const LogLines::Span span = m_lines.spanBetween(line, left - Margin, right);
        const QString shown = m_lines.text(line).mid(span.first, span.last - span.first).toString();
        const QPoint origin(span.x + Margin - left, static_cast<int>(top) + ascent);
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(origin, shown);
        if (from == to || line < from.line || line > to.line) continue;
        // The selection: highlighted, its text drawn again over the highlight;
        // a selected line break shows as a space's width.
        const int selLeft = line == from.line ? m_lines.xOf(from) : 0;
        const int selRight =
            line == to.line ? m_lines.xOf(to) : m_lines.width(line) + fontMetrics().horizontalAdvance(u' ');
        const QRect selected(selLeft + Margin - left, static_cast<int>(top), selRight - selLeft, height);
        painter.save();
        painter.setClipRect(selected);
        painter.fillRect(selected, colours.brush(QPalette::Highlight));
        painter.setPen(colours.color(QPalette::HighlightedText));
        painter.drawText(origin, shown);
        painter.restore();
    }
}

void LogPane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void LogPane::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() != QEvent::FontChange) return;
    m_lines.setMetrics(fontMetrics());
    updateScrollBars();
    viewport()->update();
}

// Copy and select-all are the log's own keys, the scroll area's scroll it.
// Enter does nothing: it would otherwise reach the dialog and click
// "鍵を保存して終了". Other keys (Escape) go on to the dialog.
void LogPane::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (!enter)
        return QAbstractScrollArea::keyPressEvent(event);
    event->accept();
}

void LogPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const LogPosition at = positionAt(event->position().toPoint());
    select(event->modifiers() & Qt::ShiftModifier ? m_anchor : at, at);
    m_selecting = true;
}

// A drag past an edge scrolls that way.
void LogPane::mouseMoveEvent(QMouseEvent* event) {
    if (!m_selecting) return;
    const QPoint point = event->position().toPoint();
    if (point.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (point.y() > viewport()->height()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (point.x() < 0) horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (point.x() > viewport()->width()) horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    select(m_anchor, positionAt(point));
}

// As text boxes do on X11, a selection made with the mouse goes to the
// primary selection, for the middle button to paste elsewhere.
void LogPane::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_selecting) return;
    m_selecting = false;
    QClipboard* clipboard = QApplication::clipboard();
    if (m_anchor != m_caret && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

// The menu of a read-only text box, in Qt's own (translated) words.
void LogPane::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"),
                                         QKeySequence::Copy, this, &LogPane::copy);
    copyAction->setEnabled(m_anchor != m_caret);
    menu.addSeparator();
    menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"), QKeySequence::SelectAll, this,
                   &LogPane::selectAll);
    menu.exec(event->globalPos());
}

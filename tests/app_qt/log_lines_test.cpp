// The log pane's lines: '\n' breaks them, and the x of every column agrees
// with the column found at that x and with the span drawn there, also far
// into a line of a million characters, where only a chunk is measured again.

#include <gtest/gtest.h>

#include <QApplication>

#include "app/qt/qt_log_lines.h"
#include "tests/app_qt/qt_text.h"

namespace {

TEST(LogLines, LineFeedsBreakLinesAndWidthsAddUp) {
    QFontMetrics metrics(QApplication::font());
    LogLines lines(metrics);
    lines.append(u"ab");
    lines.append(u"c\n\n鍵");
    ASSERT_EQ(lines.count(), 3);
    EXPECT_EQ(lines.text(0).toString(), qs("abc"));
    EXPECT_EQ(lines.text(1).toString(), QString());
    EXPECT_EQ(lines.text(2).toString(), qs("鍵"));
    EXPECT_EQ(lines.width(0), metrics.horizontalAdvance(u'a') + metrics.horizontalAdvance(u'b') +
                                  metrics.horizontalAdvance(u'c'));
    EXPECT_EQ(lines.widest(), lines.width(0));
    EXPECT_EQ(lines.textBetween({0, 1}, {2, 1}), qs("bc\n\n鍵"));
    EXPECT_EQ(lines.textBetween({2, 1}, {0, 1}), qs("bc\n\n鍵"));  // either way round
    // Another font measures every character again; the lines stay.
    QFont bigger = QApplication::font();
    bigger.setPointSize(bigger.pointSize() * 2);
    const QFontMetrics biggerMetrics(bigger);
    lines.setMetrics(biggerMetrics);
    EXPECT_EQ(lines.textBetween({}, lines.end()), qs("abc\n\n鍵"));
    EXPECT_EQ(lines.width(2), biggerMetrics.horizontalAdvance(qs("鍵")));
    lines.clear();
    EXPECT_EQ(lines.count(), 1);
    EXPECT_EQ(lines.widest(), 0);
}

TEST(LogLines, PositionsAndSpansAgreeAlongAMillionCharacters) {
    LogLines lines(QFontMetrics(QApplication::font()));
    QString line;
    for (int i = 0; line.size() < 1000000; ++i) line += i % 7 == 0 ? QStringLiteral("鍵") : QString::number(i % 10);
    lines.append(line);
    ASSERT_EQ(lines.text(0).toString(), line);
    for (qsizetype column : {qsizetype{0}, qsizetype{1}, LogLines::Chunk - 1, LogLines::Chunk, qsizetype{123457},
                             qsizetype{999999}, line.size()}) {
        SCOPED_TRACE(column);
        const int x = lines.xOf({0, column});
        EXPECT_EQ(lines.columnAt(0, x), column);
        const LogLines::Span span = lines.spanBetween(0, x, x + 300);
        EXPECT_LE(span.first, column);
        EXPECT_EQ(span.first % LogLines::Chunk, 0);
        EXPECT_EQ(span.x, lines.xOf({0, span.first}));
        EXPECT_TRUE(span.last == line.size() || lines.xOf({0, span.last}) > x + 300);
    }
    EXPECT_EQ(lines.xOf(lines.end()), lines.width(0));
    lines.append(u"\n\nx");  // empty lines after it start at 0
    EXPECT_EQ(lines.xOf({1, 0}), 0);
    EXPECT_EQ(lines.xOf({2, 0}), 0);
    EXPECT_EQ(lines.xOf({2, 1}), lines.width(2));
    EXPECT_EQ(lines.columnAt(1, 500), 0);
}

}  // namespace

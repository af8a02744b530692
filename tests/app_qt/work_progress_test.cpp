// What the progress panel shows: the share done of a file and of a batch,
// the bytes counted over every file, and the texts for rate and time left.

#include <gtest/gtest.h>

#include "app/qt/qt_work_progress.h"

namespace {

TEST(WorkProgress, ShareOfAFileAndOfABatch) {
    WorkProgress work;
    work.report(250, 1000, WorkUnit::Bytes);
    EXPECT_DOUBLE_EQ(work.snapshot().share, 0.25);
    EXPECT_EQ(work.snapshot().bytesDone, 250);

    // Second of four files, half done: (1 + 0.5) / 4.
    work.reset();
    work.report(1, 4, WorkUnit::Files);
    work.report(500, 1000, WorkUnit::Bytes);
    WorkSnapshot s = work.snapshot();
    EXPECT_DOUBLE_EQ(s.share, 0.375);
    EXPECT_EQ(s.filesDone, 1);
    EXPECT_EQ(s.filesTotal, 4);
}

// Each file counts from 0 again; the bytes of the earlier ones are kept.
TEST(WorkProgress, BytesAddUpOverTheFilesOfABatch) {
    WorkProgress work;
    work.report(0, 2, WorkUnit::Files);
    work.report(100, 100, WorkUnit::Bytes);
    work.report(1, 2, WorkUnit::Files);
    work.report(0, 100, WorkUnit::Bytes);  // same size, new file
    work.report(40, 100, WorkUnit::Bytes);
    EXPECT_EQ(work.snapshot().bytesDone, 140);
    work.reset();
    EXPECT_EQ(work.snapshot().bytesDone, 0);
}

TEST(WorkProgress, CancelIsRememberedUntilReset) {
    WorkProgress work;
    EXPECT_FALSE(work.cancelRequested());
    work.requestCancel();
    EXPECT_TRUE(work.cancelRequested());
    EXPECT_TRUE(work.snapshot().cancelRequested);
    work.reset();
    EXPECT_FALSE(work.cancelRequested());
}

TEST(WorkTexts, DurationsAndRates) {
    struct Duration {
        long long seconds;
        const char* text;
    };
    for (const Duration& d : {Duration{0, "0 秒"}, Duration{59, "59 秒"}, Duration{65, "1 分 05 秒"},
                              Duration{3599, "59 分 59 秒"}, Duration{7380, "2 時間 03 分"}})
        EXPECT_EQ(durationText(d.seconds), d.text);
    EXPECT_EQ(rateText(512), "512 バイト/秒");
    EXPECT_EQ(rateText(12.5 * 1024), "12.5 KB/秒");
    EXPECT_EQ(rateText(1.25 * 1024 * 1024), "1.2 MB/秒");
}

TEST(WorkTexts, StatusRateAndTimeLeft) {
    WorkSnapshot s;
    s.share = 0.25;
    s.bytesDone = 2 * 1024 * 1024;
    WorkTexts t = workTexts(s, 2.0);
    EXPECT_EQ(t.status, "処理中 25%");
    EXPECT_EQ(t.rate, "速度 1.0 MB/秒");
    EXPECT_EQ(t.timeLeft, "残り 約 6 秒");  // a quarter in 2 s: three quarters in 6 s

    // A batch names the entry in hand, from 1: files done + 1, and the last
    // one when all are done (it once said "0 / 4" while the first was worked on).
    const struct {
        long long filesDone, filesTotal;
        const char* status;
    } batches[] = {{0, 4, "ファイル 1 / 4 25%"}, {2, 4, "ファイル 3 / 4 25%"}, {4, 4, "ファイル 4 / 4 25%"}};
    for (const auto& b : batches) {
        s.filesDone = b.filesDone;
        s.filesTotal = b.filesTotal;
        EXPECT_EQ(workTexts(s, 2.0).status, b.status);
    }

    // Too early to tell: nothing done yet, or under a second.
    WorkSnapshot start;
    EXPECT_EQ(workTexts(start, 5.0).timeLeft, "残り時間を計算中");
    EXPECT_EQ(workTexts(start, 5.0).rate, "");
    EXPECT_EQ(workTexts(s, 0.5).timeLeft, "残り時間を計算中");

    s.cancelRequested = true;
    EXPECT_EQ(workTexts(s, 2.0).status, "中止しています…");
}

}  // namespace

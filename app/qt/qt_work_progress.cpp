/*
 * Keeps the progress of the work in hand behind one mutex. The working thread feeds report(), and
 * the window takes snapshot() copies. workTexts() turns a snapshot and the elapsed seconds into
 * the panel's status, rate and time-left lines. A batch's byte counts are summed across its files
 * by noticing when a file's count starts again.
 */
#include "app/qt/qt_work_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/dialog/strings.h"

namespace {

// The text with %1 (and %2) replaced.
std::string filled(std::string text, const std::string& first, const std::string& second = "") {
    auto replace = [&text](const std::string& marker, const std::string& value) {
        std::size_t at = text.find(marker);
        // Only the first occurrence of a marker is replaced; a missing marker leaves the text as
        // it is.
        if (at != std::string::npos) text.replace(at, marker.size(), value);
    };
    replace("%1", first);
    replace("%2", second);
    return text;
}

std::string twoDigits(long long value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02lld", value);
    return buffer;
}

// Before this much of the work and this many seconds the time left is too
// uncertain to show.
constexpr double LeastShareForEstimate = 0.01;
constexpr double LeastSecondsForEstimate = 1.0;

}  // namespace

void WorkProgress::reset() {
    std::lock_guard lock(m_mutex);
    m_fileDone = m_fileTotal = m_earlierFilesBytes = m_filesDone = m_filesTotal = 0;
    m_cancel = false;
}

void WorkProgress::report(long long done, long long total, WorkUnit unit) {
    std::lock_guard lock(m_mutex);
    // Batch counts only move the file counters; the byte counts of the file in hand stay as they
    // are.
    if (unit == WorkUnit::Files) {
        m_filesDone = done;
        m_filesTotal = total;
        return;
    }
    // A count that starts again belongs to the next file.
    if (done < m_fileDone || total != m_fileTotal) {
        m_earlierFilesBytes += m_fileDone;
        m_fileDone = 0;
    }
    m_fileDone = done;
    m_fileTotal = total;
}

void WorkProgress::requestCancel() {
    std::lock_guard lock(m_mutex);
    m_cancel = true;
}

bool WorkProgress::cancelRequested() const {
    std::lock_guard lock(m_mutex);
    return m_cancel;
}

WorkSnapshot WorkProgress::snapshot() const {
    std::lock_guard lock(m_mutex);
    WorkSnapshot s;
    const double fileShare = m_fileTotal > 0 ? static_cast<double>(m_fileDone) / static_cast<double>(m_fileTotal) : 0;
    // In a batch, 2 files done and half of the third, out of 5, gives (2 + 0.5) / 5 = 0.5. Outside
    // a batch the file's own share is used, and a zero total counts as share 0.
    s.share = m_filesTotal > 0 ? (static_cast<double>(m_filesDone) + fileShare) / static_cast<double>(m_filesTotal)
                               : fileShare;
    // Capped at 1, since the files done plus a file's share can go past the files total.
    if (s.share > 1) s.share = 1;
    s.bytesDone = m_earlierFilesBytes + m_fileDone;
    s.filesDone = m_filesDone;
    s.filesTotal = m_filesTotal;
    s.cancelRequested = m_cancel;
    return s;
}

std::string durationText(long long seconds) {
    if (seconds < 60) return std::to_string(seconds) + " 秒";
    if (seconds < 3600) return std::to_string(seconds / 60) + " 分 " + twoDigits(seconds % 60) + " 秒";
    // 3725 seconds gives 1 時間 02 分; past an hour the seconds are dropped.
    return std::to_string(seconds / 3600) + " 時間 " + twoDigits(seconds / 60 % 60) + " 分";
}

std::string rateText(double bytesPerSecond) {
    char buffer[32];
    if (bytesPerSecond < 1024)
        std::snprintf(buffer, sizeof buffer, "%.0f バイト/秒", bytesPerSecond);
    else if (bytesPerSecond < 1024 * 1024)
        std::snprintf(buffer, sizeof buffer, "%.1f KB/秒", bytesPerSecond / 1024);
    else
        std::snprintf(buffer, sizeof buffer, "%.1f MB/秒", bytesPerSecond / (1024 * 1024));
    return buffer;
}

WorkTexts workTexts(const WorkSnapshot& snapshot, double seconds) {
    WorkTexts texts;
    const std::string percent = std::to_string(static_cast<int>(std::floor(snapshot.share * 100))) + "%";
    // A batch counts the entry in hand from 1; once all are done, the last.
    const long long entry = std::min(snapshot.filesDone + 1, snapshot.filesTotal);
    texts.status = snapshot.filesTotal > 0
                       ? filled(str::WorkFiles, std::to_string(entry), std::to_string(snapshot.filesTotal)) + " " + percent
                       : std::string(str::WorkRunning) + " " + percent;
    // A cancel replaces the whole status, percent included.
    if (snapshot.cancelRequested) texts.status = str::WorkCancelling;
    if (snapshot.bytesDone > 0 && seconds > 0)
        texts.rate = filled(str::WorkRate, rateText(static_cast<double>(snapshot.bytesDone) / seconds));
    // The rest goes at the pace so far.
    if (snapshot.share >= LeastShareForEstimate && seconds >= LeastSecondsForEstimate) {
        // The elapsed time is scaled by the share left: 30 s at share 0.25 leaves 30 × 0.75 / 0.25
        // = 90 s.
        const double left = seconds * (1 - snapshot.share) / snapshot.share;
        texts.timeLeft = filled(str::WorkTimeLeft, durationText(std::llround(left)));
    } else {
        texts.timeLeft = str::WorkTimeUnknown;
    }
    return texts;
}

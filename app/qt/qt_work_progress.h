#pragma once
// How far the work in hand is, shared between the thread that does it and
// the window that shows it, and the texts the progress panel shows for it.

#include <mutex>
#include <string>

#include "app/dialog/dialog_host.h"

// What the panel reads: the share done and the bytes done so far.
struct WorkSnapshot {
    double share = 0;           // 0 to 1; for a batch the files done plus the share of the file in hand
    long long bytesDone = 0;    // bytes of every file so far
    long long filesDone = 0;    // a batch's files done and its files; 0 and 0 outside a batch
    long long filesTotal = 0;
    bool cancelRequested = false;
};

// Written by the working thread through report(), read by the window.
// Every member may be called from any thread.
class WorkProgress {
public:
    // Starts over for a new piece of work.
    void reset();
    // A host's progress call: bytes of the file in hand, or files of a batch.
    void report(long long done, long long total, WorkUnit unit);
    void requestCancel();
    bool cancelRequested() const;
    WorkSnapshot snapshot() const;

private:
    mutable std::mutex m_mutex;
    long long m_fileDone = 0;
    long long m_fileTotal = 0;
    long long m_earlierFilesBytes = 0;  // bytes done in the files before the one in hand
    long long m_filesDone = 0;
    long long m_filesTotal = 0;
    bool m_cancel = false;
};

// The panel's three lines for a snapshot taken `seconds` after the work began.
struct WorkTexts {
    std::string status;    // "処理中 42%", or in a batch "ファイル 2 / 5 42%" with the second entry in hand
    std::string rate;      // "速度 1.2 MB/秒", empty before any byte is done
    std::string timeLeft;  // "残り 約 1 分 05 秒", or that it is being worked out
};
WorkTexts workTexts(const WorkSnapshot& snapshot, double seconds);

// "35 秒", "1 分 05 秒", "2 時間 03 分"; whole seconds.
std::string durationText(long long seconds);
// "512 バイト/秒", "12.5 KB/秒", "1.2 MB/秒" (units of 1024).
std::string rateText(double bytesPerSecond);

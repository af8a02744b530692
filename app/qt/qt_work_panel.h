#pragma once
// The progress panel: while long work runs it shows the share done, the rate
// and the time left, a few times a second, and a cancel button. Work shorter
// than half a second shows nothing.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class WorkProgress;

class WorkPanel : public QWidget {
public:
    // Reads progress; the cancel button asks it to stop.
    WorkPanel(WorkProgress& progress, QWidget* parent);

    // The work began; whether it can be stopped.
    void begin(bool cancellable);
    // The work ended: the panel hides.
    void end();
    // The cancel button or Escape: asks the work to stop (work that cannot
    // stop, key generation, never asks).
    void requestCancel();

    // Milliseconds of work before the panel shows, and between updates.
    static constexpr int ShowAfterMs = 500;
    static constexpr int UpdateEveryMs = 250;

private:
    void refresh();

    WorkProgress& m_progress;
    QProgressBar* m_bar;
    QLabel* m_status;
    QLabel* m_rate;
    QLabel* m_timeLeft;
    QPushButton* m_cancel;
    QTimer m_ticks;
    QElapsedTimer m_elapsed;
    bool m_cancellable = false;
};

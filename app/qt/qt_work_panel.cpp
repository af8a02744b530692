/*
 * Shows the progress of running work. begin() starts a clock and a timer that calls refresh()
 * every UpdateEveryMs. refresh() reads a snapshot from the shared WorkProgress and fills the bar
 * and the labels. end() stops the timer and hides the panel. The panel stays hidden until the
 * first refresh that comes after ShowAfterMs.
 */
#include "app/qt/qt_work_panel.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialog/strings.h"
#include "app/qt/qt_work_progress.h"

namespace {
// The bar's range for a share from 0 to 1: a share of 0.4235 sets the value 423.
constexpr int BarSteps = 1000;
}

WorkPanel::WorkPanel(WorkProgress& progress, QWidget* parent)
    : QWidget(parent),
      m_progress(progress),
      m_bar(new QProgressBar(this)),
      m_status(new QLabel(this)),
      m_rate(new QLabel(this)),
      m_timeLeft(new QLabel(this)),
      m_cancel(new QPushButton(QString::fromUtf8(str::CancelWorkButton), this)) {
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    rows->addWidget(m_status);
    rows->addWidget(m_bar);
    rows->addWidget(m_rate);
    rows->addWidget(m_timeLeft);
    rows->addWidget(m_cancel, 0, Qt::AlignLeft);
    rows->addStretch();
    m_bar->setTextVisible(false);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &WorkPanel::requestCancel);
    m_ticks.setInterval(UpdateEveryMs);
    connect(&m_ticks, &QTimer::timeout, this, &WorkPanel::refresh);
    hide();
}

void WorkPanel::begin(bool cancellable) {
    m_cancellable = cancellable;
    // A cancel already asked for before begin() keeps the button disabled.
    m_cancel->setEnabled(cancellable && !m_progress.cancelRequested());
    m_elapsed.start();
    m_ticks.start();
}

void WorkPanel::end() {
    m_ticks.stop();
    hide();
}

// Also before the work has begun: it then stops at its first question.
void WorkPanel::requestCancel() {
    m_progress.requestCancel();
    m_cancel->setEnabled(false);
    if (isVisible()) refresh();
}

// Work whose share is unknown (key generation) shows a busy bar.
void WorkPanel::refresh() {
    // Ticks that come before 500 ms return here, so work that ends sooner never shows the panel.
    if (m_elapsed.elapsed() < ShowAfterMs) return;
    const WorkSnapshot snapshot = m_progress.snapshot();
    const WorkTexts texts = workTexts(snapshot, static_cast<double>(m_elapsed.elapsed()) / 1000);
    if (m_cancellable) {
        m_bar->setRange(0, BarSteps);
        m_bar->setValue(static_cast<int>(snapshot.share * BarSteps));
        m_status->setText(QString::fromStdString(texts.status));
        m_rate->setText(QString::fromStdString(texts.rate));
        m_timeLeft->setText(QString::fromStdString(texts.timeLeft));
    } else {
        // A range of 0 to 0 makes Qt show a busy bar with no value.
        m_bar->setRange(0, 0);
        m_status->setText(QString::fromUtf8(str::WorkRunning));
        m_rate->clear();
        m_timeLeft->clear();
    }
    m_cancel->setEnabled(m_cancellable && !snapshot.cancelRequested);
    // The first refresh after ShowAfterMs shows the panel, and end() hides it again.
    if (isHidden()) show();
}

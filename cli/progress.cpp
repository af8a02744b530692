#include "cli/progress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "cli/report.h"

namespace {

// Short work shows nothing; long work redraws a few times a second.
constexpr auto FirstDrawAfter = std::chrono::milliseconds(500);
constexpr auto RedrawEvery = std::chrono::milliseconds(200);

// The line on the screen now; there is one at a time.
ProgressLine* shownLine = nullptr;

bool sameTerminal(int a, int b) {
    struct stat first {}, second {};
    return ::isatty(a) == 1 && ::isatty(b) == 1 && ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 &&
           first.st_rdev == second.st_rdev;
}

}  // namespace

ProgressLine::ProgressLine(bool enabled, std::string label)
    : m_enabled(enabled), m_label(std::move(label)), m_start(Clock::now()) {}

ProgressLine::~ProgressLine() { clear(); }

bool ProgressLine::wanted(bool quiet, bool outputToStandardOutput) {
    return !quiet && ::isatty(STDERR_FILENO) == 1 &&
           !(outputToStandardOutput && sameTerminal(STDOUT_FILENO, STDERR_FILENO));
}

void ProgressLine::clearShown() {
    if (shownLine != nullptr) shownLine->clear();
}

void ProgressLine::clear() {
    if (!m_shown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_shown = false;
    shownLine = nullptr;
}

void ProgressLine::update(std::int64_t done, std::int64_t total) {
    if (!m_enabled || total <= 0) return;
    const Clock::time_point now = Clock::now();
    if (now - m_start < FirstDrawAfter || (m_shown && now - m_lastDrawn < RedrawEvery)) return;
    std::fprintf(stderr, "\r%s: %s %3d%%", ProgramName, m_label.c_str(), static_cast<int>(done * 100 / total));
    std::fflush(stderr);
    m_shown = true;
    shownLine = this;
    m_lastDrawn = now;
}

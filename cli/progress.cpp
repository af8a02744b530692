#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

#include "cli/report.h"

namespace {

// Short work shows nothing; long work redraws a few times a second.
constexpr auto FirstDrawAfter = std::chrono::milliseconds(500);
constexpr auto RedrawEvery = std::chrono::milliseconds(200);

}  // namespace

ProgressLine::ProgressLine(bool enabled, std::string label)
    : m_enabled(enabled), m_label(std::move(label)), m_start(Clock::now()) {}

ProgressLine::~ProgressLine() {
    if (m_shown) std::fputs("\r\033[K", stderr);
}

bool ProgressLine::wanted(bool quiet) { return !quiet && ::isatty(STDERR_FILENO) == 1; }

void ProgressLine::update(std::int64_t done, std::int64_t total) {
    if (!m_enabled || total <= 0) return;
    const Clock::time_point now = Clock::now();
    if (now - m_start < FirstDrawAfter || (m_shown && now - m_lastDrawn < RedrawEvery)) return;
    std::fprintf(stderr, "\r%s: %s %3d%%", ProgramName, m_label.c_str(), static_cast<int>(done * 100 / total));
    std::fflush(stderr);
    m_shown = true;
    m_lastDrawn = now;
}

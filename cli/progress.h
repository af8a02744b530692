#pragma once
// The progress line on standard error while a long file is worked on: shown
// only on a terminal, only after the work has taken a moment, and wiped when
// the work ends.

#include <chrono>
#include <cstdint>
#include <string>

class ProgressLine {
public:
    // enabled: the user did not ask for quiet and standard error is a terminal.
    ProgressLine(bool enabled, std::string label);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Shows "LABEL  NN%" when enough time has passed since the start and
    // since the last update.
    void update(std::int64_t done, std::int64_t total);

    // Whether standard error is a terminal and --quiet was not given.
    static bool wanted(bool quiet);

private:
    using Clock = std::chrono::steady_clock;
    bool m_enabled;
    bool m_shown = false;
    std::string m_label;
    Clock::time_point m_start;
    Clock::time_point m_lastDrawn;
};

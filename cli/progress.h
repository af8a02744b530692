#pragma once
// The progress line on standard error while a long file is worked on: shown
// only on a terminal that does not also receive the output, only after the
// work has taken a moment, and wiped when the work ends and before any other
// text goes to standard error.

#include <chrono>
#include <cstdint>
#include <string>

class ProgressLine {
public:
    // enabled: the user did not ask for quiet and standard error is a terminal
    // that the output does not go to (see wanted).
    ProgressLine(bool enabled, std::string label);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Shows "LABEL  NN%" when enough time has passed since the start and
    // since the last update.
    void update(std::int64_t done, std::int64_t total);

    // Whether to draw: --quiet was not given, standard error is a terminal,
    // and the output does not go to that same terminal (the line would land
    // inside it).
    static bool wanted(bool quiet, bool outputToStandardOutput);

    // Wipes the line that is shown, if any: called before anything else is
    // written to standard error.
    static void clearShown();

private:
    using Clock = std::chrono::steady_clock;
    void clear();

    bool m_enabled;
    bool m_shown = false;
    std::string m_label;
    Clock::time_point m_start;
    Clock::time_point m_lastDrawn;
};

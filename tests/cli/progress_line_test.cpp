// The progress line: drawn on standard error once the work has taken a
// moment, wiped when the work ends, never drawn when not wanted.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/progress.h"
#include "testing/temp_dir.h"

namespace {

// Standard error goes to a file while the object lives.
class StandardErrorCapture {
public:
    StandardErrorCapture() : m_saved(dup(STDERR_FILENO)), m_path(m_dir.file("stderr")) {
        std::fflush(stderr);
        std::FILE* file = std::fopen(m_path.c_str(), "w");
        dup2(fileno(file), STDERR_FILENO);
        std::fclose(file);
    }
    ~StandardErrorCapture() { restore(); }

    // Restores standard error and returns what was written to it.
    std::string text() {
        restore();
        return TempDir::read(m_path);
    }

private:
    void restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    TempDir m_dir;
    int m_saved;
    std::string m_path;
};

TEST(ProgressLine, DrawsAfterAMomentAndWipesItselfWhenTheWorkEnds) {
    StandardErrorCapture capture;
    {
        ProgressLine shown(true, "decrypting big.enc");
        ProgressLine quiet(false, "encrypting other");
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        shown.update(42, 100);
        quiet.update(42, 100);
    }
    EXPECT_EQ(capture.text(), "\rtessarin-cli: decrypting big.enc  42%\r\033[K");
}

TEST(ProgressLine, IsWantedOnlyOnATerminalWithoutQuiet) {
    StandardErrorCapture capture;  // standard error is a file now
    EXPECT_FALSE(ProgressLine::wanted(false));
    EXPECT_FALSE(ProgressLine::wanted(true));
}

}  // namespace

// The progress line: drawn on standard error once the work has taken a
// moment, wiped when the work ends and before any message, never drawn when
// not wanted.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/progress.h"
#include "cli/report.h"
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

// A line drawn in the middle of other text on standard error would be glued
// to it: every message wipes it first, and the wiped line stays wiped.
TEST(ProgressLine, IsWipedBeforeAMessageIsReported) {
    StandardErrorCapture capture;
    {
        ProgressLine shown(true, "decrypting notes.enc");
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        shown.update(98, 100);
        reportFailure("notes.enc", "cancelled");
        reportNote("done");
    }
    EXPECT_EQ(capture.text(),
              "\rtessarin-cli: decrypting notes.enc  98%\r\033[K"
              "tessarin-cli: notes.enc: cancelled\ntessarin-cli: done\n");
}

// A pseudo-terminal stands for the user's terminal.
class Terminal {
public:
    Terminal() : m_master(posix_openpt(O_RDWR | O_NOCTTY)) {
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_slave = open(ptsname(m_master), O_RDWR | O_NOCTTY);
    }
    ~Terminal() {
        if (m_slave >= 0) close(m_slave);
        if (m_master >= 0) close(m_master);
    }
    int fd() const { return m_slave; }

private:
    int m_master;
    int m_slave = -1;
};

// Points standard output and error at the given descriptors while it lives.
class Redirected {
public:
    Redirected(int out, int err) : m_out(dup(STDOUT_FILENO)), m_err(dup(STDERR_FILENO)) {
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
    }
    ~Redirected() {
        dup2(m_out, STDOUT_FILENO);
        dup2(m_err, STDERR_FILENO);
        close(m_out);
        close(m_err);
    }

private:
    int m_out, m_err;
};

// Drawn only on a terminal, never with --quiet, and never on the terminal
// that receives the output: decrypted text shown there would be cut into.
TEST(ProgressLine, IsWantedOnlyOnATerminalThatTheOutputDoesNotGoTo) {
    Terminal terminal, other;
    ASSERT_GE(terminal.fd(), 0);
    ASSERT_GE(other.fd(), 0);
    TempDir dir;
    const int file = open(dir.file("out").c_str(), O_WRONLY | O_CREAT, 0600);
    struct Case {
        const char* what;
        int out, err;
        bool quiet, toStandardOutput, wanted;
    };
    const Case cases[] = {
        {"error to a file", terminal.fd(), file, false, true, false},
        {"quiet", file, terminal.fd(), true, true, false},
        {"output to a file", file, terminal.fd(), false, true, true},
        {"output to the same terminal", terminal.fd(), terminal.fd(), false, true, false},
        {"output named, standard output on the terminal", terminal.fd(), terminal.fd(), false, false, true},
        {"output to another terminal", other.fd(), terminal.fd(), false, true, true},
    };
    for (const Case& c : cases) {
        bool wanted;
        {
            Redirected redirected(c.out, c.err);
            wanted = ProgressLine::wanted(c.quiet, c.toStandardOutput);
        }
        EXPECT_EQ(wanted, c.wanted) << c.what;
    }
    close(file);
}

}  // namespace

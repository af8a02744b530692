#pragma once
// Block operations on one thread for a scope: for tests that count the hooks
// the calling thread sees, and for timings on one thread; the setting found
// comes back afterwards.

#include <cstdlib>
#include <string>

class OneThread {
public:
    OneThread() {
        if (const char* old = std::getenv("TESSARIN_THREADS")) m_old = old;
        ::setenv("TESSARIN_THREADS", "1", 1);
    }
    ~OneThread() {
        if (m_old.empty())
            ::unsetenv("TESSARIN_THREADS");
        else
            ::setenv("TESSARIN_THREADS", m_old.c_str(), 1);
    }
    OneThread(const OneThread&) = delete;
    OneThread& operator=(const OneThread&) = delete;

private:
    std::string m_old;
};

#pragma once
// A reader of a FIFO that stops after ten bytes, like `head -c 10`: on its own
// thread it waits for ten bytes, then closes its end, so that the writer's
// next write meets a pipe nobody reads.

#include <fcntl.h>
#include <unistd.h>

#include <thread>

// reader: the FIFO's reading end, opened with O_NONBLOCK so that opening did
// not wait for a writer; the thread reads it blocking and closes it.
inline std::thread readTenBytesThenClose(int reader) {
    return std::thread([reader] {
        ::fcntl(reader, F_SETFL, 0);
        char ten[10];
        for (std::size_t got = 0; got < sizeof ten;) {
            const ssize_t n = ::read(reader, ten + got, sizeof ten - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(reader);
    });
}

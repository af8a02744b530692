// Rows for long work: quiet decryption at 2048 bits on one thread and on every
// thread (wall time, and the speed-up), the longest pause of the window's
// event loop while a 16 MiB decryption runs in the real window and while the
// display handlers show a 5 MiB text file in its log, and the peak memory of
// both quiet handlers on a 64 MiB file, each in a fresh process.
// Each row runs its work once: a 16 MiB decryption takes tens of seconds.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/qt/qt_main_window.h"
#include "bench/quiet_handler_job.h"
#include "bench/random_file.h"
#include "rsa/engine.h"
#include "testing/one_thread.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

// Writes `size` bytes of text: numbered lines, each ended by a line feed
// alone, as a text file made on Linux holds them (the log shows such a file
// as one long line).
void writeTextFile(const std::string& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string text;
    for (std::size_t line = 0; text.size() < size; ++line)
        text += "line " + std::to_string(line) + " of a text file, shown in the log as it is.\n";
    out.write(text.data(), static_cast<std::streamsize>(size));
}

bool sameFiles(const std::string& a, const std::string& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A plain file of `size` bytes (random unless written otherwise) and its
// ciphertext under the 2048-bit key.
struct EncryptedFile {
    TempDir folder;
    QuietJobBoxes boxes;
    explicit EncryptedFile(std::size_t size, void (*write)(const std::string&, std::size_t) = writeRandomFile)
        : boxes{&testKey2048(), folder.file("plain.bin"), folder.file("cipher.enc"), folder.file("plain.out")} {
        write(boxes.plainFile, size);
        QuietJob job(boxes);
        job.dialog.OnEncryptFileQuiet();
    }
    bool decryptedBack() const { return sameFiles(boxes.plainFile, boxes.decryptedFile); }
};

void quietDecryptionOnThreads(benchmark::State& state) {
    EncryptedFile file(static_cast<std::size_t>(state.range(0)) * MiB);
    QuietJob job(file.boxes);
    double one = 0, all = 0;
    for (auto _ : state) {
        {
            OneThread single;
            one = secondsOf([&] { job.dialog.OnDecryptFileQuiet(); });
        }
        all = secondsOf([&] { job.dialog.OnDecryptFileQuiet(); });
        state.SetIterationTime(all);
    }
    if (!file.decryptedBack()) state.SkipWithError("the file did not come back");
    state.counters["1 thread s"] = one;
    state.counters["all threads s"] = all;
    state.counters["threads"] = blockThreadCount();
    state.counters["speed-up"] = one / all;
}

QApplication& qtApplication() {
    static int argc = 1;
    static char name[] = "tessarin_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    return application;
}

// The processor time the calling thread has used, in milliseconds.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// What the window's thread did while a handler ran: the longest time between
// two runs of a timer that asks for the event loop every 10 ms, the
// processor time it spent (which the machine's load does not stretch), and
// the handler's wall time.
struct WindowThreadFigures {
    double longestGapMs = 0;
    double cpuMs = 0;
    double seconds = 0;
};

// The real window runs the handler of `button` on the job's files.
WindowThreadFigures windowThreadDuring(const QuietJobBoxes& boxes, int button) {
    TessarinWindow window;
    window.show();
    prepareQuietJob(window, window.dialog(), boxes);
    QElapsedTimer clock;
    qint64 last = 0;
    double longestMs = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestMs = std::max(longestMs, static_cast<double>(now - last));
        last = now;
    });
    const double cpuBefore = threadCpuMs();
    clock.start();
    ticks.start();
    qobject_cast<QAbstractButton*>(window.control(button))->click();
    window.waitUntilIdle();
    WindowThreadFigures figures;
    figures.cpuMs = threadCpuMs() - cpuBefore;
    figures.seconds = static_cast<double>(clock.elapsed()) / 1000;
    figures.longestGapMs = std::max(longestMs, static_cast<double>(clock.elapsed() - last));
    return figures;
}

void windowEventLoopGap(benchmark::State& state) {
    qtApplication();
    EncryptedFile file(static_cast<std::size_t>(state.range(0)) * MiB);
    double longestGapMs = 0;
    for (auto _ : state) {
        const WindowThreadFigures figures = windowThreadDuring(file.boxes, IdDecryptFileQuiet);
        longestGapMs = figures.longestGapMs;
        state.SetIterationTime(figures.seconds);
    }
    if (!file.decryptedBack()) state.SkipWithError("the file did not come back");
    state.counters["longest gap ms"] = longestGapMs;
}

// "暗号化" and then "復号化" of a text file: the log shows its first MiB and
// that MiB's ciphertext as a hexadecimal dump, then the decrypted text.
void displayHandlersEventLoopGap(benchmark::State& state) {
    qtApplication();
    EncryptedFile file(static_cast<std::size_t>(state.range(0)) * MiB, writeTextFile);
    WindowThreadFigures encryption, decryption;
    for (auto _ : state) {
        encryption = windowThreadDuring(file.boxes, IdEncryptFile);
        decryption = windowThreadDuring(file.boxes, IdDecryptFile);
        state.SetIterationTime(encryption.seconds + decryption.seconds);
    }
    if (!file.decryptedBack()) state.SkipWithError("the file did not come back");
    state.counters["encryption gap ms"] = encryption.longestGapMs;
    state.counters["decryption gap ms"] = decryption.longestGapMs;
    state.counters["encryption window CPU ms"] = encryption.cpuMs;
    state.counters["decryption window CPU ms"] = decryption.cpuMs;
}

#ifndef TESSARIN_PEAK_MEMORY_PROGRAM
#error "TESSARIN_PEAK_MEMORY_PROGRAM names the child program of the memory row"
#endif

// Runs the child program on one handler; its peak resident size in MiB, or
// -1 when it failed.
double childPeakMiB(const char* handler, const std::string& folder) {
    std::string out = folder + "/peak.txt";
    std::string program = TESSARIN_PEAK_MEMORY_PROGRAM;
    std::string handlerArg = handler;
    std::string folderArg = folder;
    char* argv[] = {program.data(), handlerArg.data(), folderArg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    double kib = -1;
    std::ifstream in(out);
    in >> kib;
    return kib < 0 ? -1 : kib / 1024;
}

void quietHandlersPeakMemory(benchmark::State& state) {
    TempDir folder;
    writeRandomFile(folder.file("plain.bin"), static_cast<std::size_t>(state.range(0)) * MiB);
    double encryption = 0, decryption = 0;
    for (auto _ : state) {
        double seconds = secondsOf([&] {
            encryption = childPeakMiB("encrypt", folder.path().string());
            decryption = childPeakMiB("decrypt", folder.path().string());
        });
        state.SetIterationTime(seconds);
    }
    if (encryption < 0 || decryption < 0 || !sameFiles(folder.file("plain.bin"), folder.file("plain.out")))
        state.SkipWithError("a child failed, or the file did not come back");
    state.counters["encrypt peak MiB"] = encryption;
    state.counters["decrypt peak MiB"] = decryption;
}

void once(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(quietDecryptionOnThreads)->Name("OnDecryptFileQuiet 2048 threads/MiB")->Arg(1)->Arg(16)->Apply(once);
BENCHMARK(windowEventLoopGap)->Name("window event-loop gap, OnDecryptFileQuiet 2048/MiB")->Arg(16)->Apply(once);
BENCHMARK(displayHandlersEventLoopGap)
    ->Name("window event-loop gap, OnEncryptFile and OnDecryptFile 2048/MiB")
    ->Arg(5)
    ->Apply(once);
BENCHMARK(quietHandlersPeakMemory)->Name("peak memory, quiet handlers 512/MiB")->Arg(64)->Apply(once);

// Sealed files against the age program on the same file, each run once in a
// child process: tessarin-cli encrypt --age and age -R sealing it, then
// tessarin-cli decrypt and age -d opening the same sealed file; CPU and wall
// seconds, the ratio to age's CPU time, and the peak resident size of each.
// tessarin-cli's output is on the disk when it ends (flushed before its
// rename), age's is not: the disk is flushed before each run, so that no run
// pays for the writing an earlier one left, and age's wall time is also given
// with a flush of its output after it, the same work as ours.
// Block-format decryption of a slice of the same file at 2048 bits gives the
// speed the sealed format is compared with. The size is TESSARIN_AGE_BENCH_MIB
// (64 MiB unless set; 1024 for the README's figure).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/files/key_file.h"
#include "bench/random_file.h"
#include "testing/temp_dir.h"
#include "testing/test_keys.h"

extern char** environ;

#ifndef TESSARIN_CLI_PROGRAM
#error "TESSARIN_CLI_PROGRAM names the command line the rows run"
#endif
#ifndef TESSARIN_AGE_PROGRAM
#error "TESSARIN_AGE_PROGRAM names the age program the rows run"
#endif

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;
// Block decryption runs at a few MB/s: a slice of the file is enough for its speed.
constexpr std::size_t BlockSliceMiB = 4;

std::size_t benchMiB() {
    const char* text = std::getenv("TESSARIN_AGE_BENCH_MIB");
    const long value = text != nullptr ? std::atol(text) : 0;
    return value > 0 ? static_cast<std::size_t>(value) : 64;
}

struct ChildRun {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user and system time of the child
    double peakMiB = 0;
    bool ok = false;
};

// VmHWM of a running process in MiB (0 when it cannot be read).
double highWaterMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

// Runs a program to its end, standard output into `out` when given.
ChildRun runChild(std::vector<std::string> args, const std::string& out = "") {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        // The child's own high-water mark, read while it runs: ru_maxrss would
        // also count this process's size, which the spawned child starts from.
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0) {
            run.peakMiB = std::max(run.peakMiB, highWaterMiB(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                             1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// Waits until everything written to the folder's file system is on the disk.
void flushDisk(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

// Runs a program as runChild does after flushing the disk.
ChildRun runFlushed(const std::string& folder, std::vector<std::string> args) {
    flushDisk(folder);
    return runChild(std::move(args));
}

// The wall seconds of flushing a file written before to the disk.
double fsyncSeconds(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void sealedFilesAgainstAge(benchmark::State& state) {
    const std::size_t mib = benchMiB();
    const TestKey& key = testKey2048();
    TempDir folder;
    const std::string cli = TESSARIN_CLI_PROGRAM, age = TESSARIN_AGE_PROGRAM;
    folder.write("ec", keyFileBytes("2048", key.publicExp, key.modulus));
    folder.write("dc", keyFileBytes("2048", key.privateExp, key.modulus));
    const std::string plain = folder.file("plain"), slice = folder.file("slice");
    writeRandomFile(plain, mib * MiB);
    writeRandomFile(slice, BlockSliceMiB * MiB);
    const bool keysOut =
        runChild({cli, "export", "-e", folder.file("ec"), "-d", folder.file("dc"), "-o", folder.file("private.pem")}).ok &&
        runChild({cli, "export", "--ssh", "-e", folder.file("ec"), "-o", folder.file("key.pub")}).ok &&
        runChild({cli, "encrypt", "-q", "-k", folder.file("ec"), "-o", folder.file("slice.enc"), slice}).ok;
    if (!keysOut) {
        state.SkipWithError("the key exports or the block encryption failed");
        return;
    }
    const std::string here = folder.file(".");
    ChildRun ourSeal, ageSeal, ourOpen, ageOpen, blocks;
    double ageSealFlush = 0, ageOpenFlush = 0;
    for (auto _ : state) {
        ourSeal = runFlushed(here, {cli, "encrypt", "--age", "-q", "-k", folder.file("ec"), "-o", folder.file("ours.age"), plain});
        ageSeal = runFlushed(here, {age, "-R", folder.file("key.pub"), "-o", folder.file("theirs.age"), plain});
        ageSealFlush = fsyncSeconds(folder.file("theirs.age"));
        ourOpen = runFlushed(here, {cli, "decrypt", "-q", "-k", folder.file("dc"), "-o", folder.file("back"), folder.file("ours.age")});
        ageOpen = runFlushed(here, {age, "-d", "-i", folder.file("private.pem"), "-o", folder.file("back2"), folder.file("ours.age")});
        ageOpenFlush = fsyncSeconds(folder.file("back2"));
        blocks = runFlushed(here, {cli, "decrypt", "-q", "-k", folder.file("dc"), "-o", folder.file("slice.back"), folder.file("slice.enc")});
    }
    if (!ourSeal.ok || !ageSeal.ok || !ourOpen.ok || !ageOpen.ok || !blocks.ok) {
        state.SkipWithError("a child run failed");
        return;
    }
    state.counters["MiB"] = static_cast<double>(mib);
    state.counters["seal s (cpu)"] = ourSeal.cpuSeconds;
    state.counters["age seal s (cpu)"] = ageSeal.cpuSeconds;
    state.counters["seal / age"] = ourSeal.cpuSeconds / ageSeal.cpuSeconds;
    state.counters["seal / age (wall)"] = ourSeal.wallSeconds / ageSeal.wallSeconds;
    state.counters["seal / age+fsync (wall)"] = ourSeal.wallSeconds / (ageSeal.wallSeconds + ageSealFlush);
    state.counters["open s (cpu)"] = ourOpen.cpuSeconds;
    state.counters["age open s (cpu)"] = ageOpen.cpuSeconds;
    state.counters["open / age"] = ourOpen.cpuSeconds / ageOpen.cpuSeconds;
    state.counters["open / age (wall)"] = ourOpen.wallSeconds / ageOpen.wallSeconds;
    state.counters["open / age+fsync (wall)"] = ourOpen.wallSeconds / (ageOpen.wallSeconds + ageOpenFlush);
    state.counters["peak MiB seal"] = ourSeal.peakMiB;
    state.counters["peak MiB open"] = ourOpen.peakMiB;
    state.counters["age peak MiB"] = std::max(ageSeal.peakMiB, ageOpen.peakMiB);
    // CPU seconds per MiB, blocks over sealed: how many times faster sealed files open.
    state.counters["open vs blocks x"] =
        (blocks.cpuSeconds / BlockSliceMiB) / (ourOpen.cpuSeconds / static_cast<double>(mib));
}

BENCHMARK(sealedFilesAgainstAge)->Name("age files vs the age program")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

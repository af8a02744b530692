// Rows for tessarin-cli's streams, each run once in a child process: its peak
// resident size encrypting and decrypting 1, 64 and 256 MiB files at 512 and
// 2048 bits; how soon the first plaintext comes out of a pipe while the
// ciphertext is still fed slowly; and how soon the first ciphertext of a large
// regular file comes, against the time the whole file takes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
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

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool sameFiles(const std::string& a, const std::string& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

const TestKey& keyOf(int bits) { return bits == 512 ? testKey512() : testKey2048(); }

// Both key files of the test key in the folder: "ec" and "dc".
void writeKeys(const TempDir& folder, int bits) {
    const TestKey& key = keyOf(bits);
    folder.write("ec", keyFileBytes(std::to_string(bits), key.publicExp, key.modulus));
    folder.write("dc", keyFileBytes(std::to_string(bits), key.privateExp, key.modulus));
}

// A running tessarin-cli with the given standard input and output descriptors.
class Child {
public:
    Child(std::vector<std::string> args, int in, int out) {
        args.insert(args.begin(), TESSARIN_CLI_PROGRAM);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
        if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    // Waits for the end; the peak resident size in MiB, or -1 when it failed.
    // VmHWM, the high-water mark of the child's own memory, is read every
    // 5 ms while it runs: a finished child has none, and ru_maxrss would keep
    // the size of this process, whose memory the child shared until its exec.
    double finishWithPeakMiB() {
        if (m_pid < 0) return -1;
        const std::string statusFile = "/proc/" + std::to_string(m_pid) + "/status";
        double kib = -1;
        for (;;) {
            std::ifstream status(statusFile);
            for (std::string line; std::getline(status, line);)
                if (line.rfind("VmHWM:", 0) == 0) kib = std::max(kib, std::stod(line.substr(6)));
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return finish() && kib > 0 ? kib / 1024 : -1;
    }
    bool finish() {
        int status = 0;
        return m_pid >= 0 && waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
};

// Peak memory of encrypt and decrypt on a file of state.range(1) MiB at
// state.range(0) bits, file to file.
void cliPeakMemory(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    TempDir folder;
    writeKeys(folder, bits);
    writeRandomFile(folder.file("plain"), static_cast<std::size_t>(state.range(1)) * MiB);
    double encryption = 0, decryption = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        encryption = Child({"encrypt", "-q", "-k", folder.file("ec"), "-o", folder.file("cipher"), folder.file("plain")},
                           -1, -1)
                         .finishWithPeakMiB();
        decryption = Child({"decrypt", "-q", "-k", folder.file("dc"), "-o", folder.file("back"), folder.file("cipher")},
                           -1, -1)
                         .finishWithPeakMiB();
        state.SetIterationTime(secondsSince(start));
    }
    if (encryption < 0 || decryption < 0 || !sameFiles(folder.file("plain"), folder.file("back")))
        state.SkipWithError("a run failed, or the file did not come back");
    state.counters["encrypt peak MiB"] = encryption;
    state.counters["decrypt peak MiB"] = decryption;
}

// Waits for the first byte on `fd`, then reads it to its end; the seconds
// from `start` to the first byte.
double firstByteThenDrain(int fd, Clock::time_point start, std::size_t& total) {
    std::vector<char> buffer(1 << 16);
    double first = -1;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        if (first < 0) first = secondsSince(start);
        total += static_cast<std::size_t>(n);
    }
    return first;
}

// A 1 MiB ciphertext at 2048 bits fed into a pipe 64 KiB every 100 ms (1.6 s
// in all): when the first plaintext comes out, and how much was fed by then.
void cliFirstPlaintextOfASlowPipe(benchmark::State& state) {
    TempDir folder;
    writeKeys(folder, 2048);
    writeRandomFile(folder.file("plain"), MiB);
    Child({"encrypt", "-q", "-k", folder.file("ec"), "-o", folder.file("cipher"), folder.file("plain")}, -1, -1)
        .finish();
    const std::string cipher = TempDir::read(folder.file("cipher"));
    double first = -1, fedAtFirst = 0, feedEnded = 0;
    std::size_t out = 0;
    for (auto _ : state) {
        int in[2], back[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(back, O_CLOEXEC) != 0) break;
        Child child({"decrypt", "-q", "-k", folder.file("dc")}, in[0], back[1]);
        ::close(in[0]);
        ::close(back[1]);
        const auto start = Clock::now();
        std::size_t fed = 0;
        std::thread feeder([&] {
            for (; fed < cipher.size(); fed += 64 * 1024) {
                const std::size_t n = std::min<std::size_t>(64 * 1024, cipher.size() - fed);
                if (::write(in[1], cipher.data() + fed, n) != static_cast<ssize_t>(n)) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            feedEnded = secondsSince(start);
            ::close(in[1]);
        });
        pollfd ready{back[0], POLLIN, 0};
        ::poll(&ready, 1, -1);
        fedAtFirst = static_cast<double>(fed) / static_cast<double>(cipher.size());
        first = firstByteThenDrain(back[0], start, out);
        feeder.join();
        ::close(back[0]);
        if (!child.finish()) state.SkipWithError("the decryption failed");
        state.SetIterationTime(secondsSince(start));
    }
    if (out != MiB) state.SkipWithError("not all of the plaintext came out");
    state.counters["first plaintext s"] = first;
    state.counters["ciphertext fed at first plaintext"] = fedAtFirst;
    state.counters["feed ended s"] = feedEnded;
}

// A 256 MiB regular file encrypted at 2048 bits into a pipe: when the first
// ciphertext comes, against the whole run.
void cliFirstCiphertextOfALargeFile(benchmark::State& state) {
    TempDir folder;
    writeKeys(folder, 2048);
    writeRandomFile(folder.file("plain"), static_cast<std::size_t>(state.range(0)) * MiB);
    double first = -1, whole = 0;
    std::size_t out = 0;
    for (auto _ : state) {
        int back[2];
        if (pipe2(back, O_CLOEXEC) != 0) break;
        const auto start = Clock::now();
        Child child({"encrypt", "-q", "-k", folder.file("ec"), folder.file("plain")}, -1, back[1]);
        ::close(back[1]);
        first = firstByteThenDrain(back[0], start, out);
        ::close(back[0]);
        if (!child.finish()) state.SkipWithError("the encryption failed");
        whole = secondsSince(start);
        state.SetIterationTime(whole);
    }
    state.counters["first ciphertext s"] = first;
    state.counters["whole run s"] = whole;
}

void once(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(cliPeakMemory)
    ->Name("tessarin-cli peak RSS/bits/MiB")
    ->ArgsProduct({{512, 2048}, {1, 64, 256}})
    ->Apply(once);
BENCHMARK(cliFirstPlaintextOfASlowPipe)->Name("tessarin-cli first plaintext of a slow pipe 2048")->Apply(once);
BENCHMARK(cliFirstCiphertextOfALargeFile)->Name("tessarin-cli first ciphertext 2048/MiB")->Arg(256)->Apply(once);

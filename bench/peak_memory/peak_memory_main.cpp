// The child program of the peak-memory row: runs one quiet handler of the
// dialog at 512 bits on the files of a folder and prints its own peak
// resident size in KiB: VmHWM, the high-water mark of the memory this
// program mapped (ru_maxrss would keep the size of the process it was
// started from, which shared its memory until the exec). Usage: tessarin_peak_memory encrypt|decrypt FOLDER
// (plain.bin -> cipher.enc, or cipher.enc -> plain.out).

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/quiet_handler_job.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string handler = argv[1], folder = argv[2];
    QuietJob job({&testKey512(), folder + "/plain.bin", folder + "/cipher.enc", folder + "/plain.out"});
    if (handler == "encrypt")
        job.dialog.OnEncryptFileQuiet();
    else if (handler == "decrypt")
        job.dialog.OnDecryptFileQuiet();
    else
        return 2;
    if (!job.host.messages.empty()) return 1;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) {
            std::printf("%ld\n", std::stol(line.substr(6)));
            return 0;
        }
    return 1;
}

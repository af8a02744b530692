#include "cli/block_run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cli/progress.h"
#include "rsa/engine.h"

namespace {

using BlockOperation = int (*)(int, const char*, const char*, int, const unsigned char*, int*,
                               unsigned char**);

// About a hundred slices, each of at least this many blocks, so that the
// engine still gets enough blocks at once to spread over its threads.
constexpr int SmallestSliceBlocks = 256;
constexpr int Slices = 100;

int blockBytes(int keyBits) { return (keyBits + 7) / 8; }

// inBlock input bytes become outBlock output bytes; the last, short input
// block is completed with zeros by the engine and still gives outBlock bytes.
BlockRun runInSlices(BlockOperation operation, const LoadedKey& key, int inBlock, int outBlock,
                     const unsigned char* input, int length, ProgressLine& progress) {
    const int blocks = (length + inBlock - 1) / inBlock;
    const int sliceBlocks = std::max(SmallestSliceBlocks, blocks / Slices);
    BlockRun run;
    // One spare zero byte: a decryption's output ends with one.
    run.bytes.reset(static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(blocks) * outBlock + 1, 1)));
    if (!run.bytes) {
        run.result = ResultNoMemory;
        return run;
    }
    for (int first = 0; first < blocks; first += sliceBlocks) {
        const int offset = first * inBlock;
        const int sliceLength = std::min(sliceBlocks * inBlock, length - offset);
        unsigned char* output = nullptr;
        int outLength = 0;
        run.result = operation(key.bits, key.modulus.c_str(), key.exponent.c_str(), sliceLength, input + offset,
                               &outLength, &output);
        if (output != nullptr) std::memcpy(run.bytes.get() + run.length, output, static_cast<std::size_t>(outLength));
        std::free(output);
        if (output != nullptr) run.length += outLength;
        if (run.result != ResultOk) break;
        progress.update(offset + sliceLength, length);
    }
    return run;
}

}  // namespace

BlockRun encryptInSlices(const LoadedKey& key, const unsigned char* input, int length, ProgressLine& progress) {
    const int b = blockBytes(key.bits);
    return runInSlices(encryptBlocks, key, b - 1, b, input, length, progress);
}

BlockRun decryptInSlices(const LoadedKey& key, const unsigned char* input, int length, ProgressLine& progress) {
    const int b = blockBytes(key.bits);
    return runInSlices(decryptBlocks, key, b, b - 1, input, length, progress);
}

std::string engineFailure(int result) {
    switch (result) {
        case ResultNoMemory: return "out of memory";
        case ResultArithmetic: return "the key's modulus is zero";
        case ResultKeySize: return "the key size is below 32 bits";
        default: return "the key texts are not hexadecimal";
    }
}

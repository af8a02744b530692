#include "cli/block_run.h"

#include "cli/progress.h"
#include "rsa/block_layout.h"
#include "rsa/engine.h"

namespace {

BlockRun runWithProgress(BlockOperationWith operation, const LoadedKey& key, const unsigned char* input, int length,
                         ProgressLine& progress) {
    BlockOptions options;
    options.progress = [&progress](long long done, long long total) { progress.update(done, total); };
    unsigned char* output = nullptr;
    BlockRun run;
    run.result = operation(key.bits, key.modulus.c_str(), key.exponent.c_str(), length, input, &run.length, &output,
                           options);
    run.bytes.reset(output);
    if (!output) run.length = 0;
    return run;
}

}  // namespace

BlockRun encryptWithProgress(const LoadedKey& key, const unsigned char* input, int length, ProgressLine& progress) {
    return runWithProgress(encryptBlocksWith, key, input, length, progress);
}

BlockRun decryptWithProgress(const LoadedKey& key, const unsigned char* input, int length, ProgressLine& progress) {
    return runWithProgress(decryptBlocksWith, key, input, length, progress);
}

std::string engineFailure(int result) {
    switch (result) {
        case ResultNoMemory: return "out of memory";
        case ResultArithmetic: return "the key's modulus is zero";
        case ResultKeySize: return "the key size is below 32 bits";
        case ResultCancelled: return "cancelled";
        default: return "the key texts are not hexadecimal";
    }
}

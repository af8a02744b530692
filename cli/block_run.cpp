/*
 * Runs the engine's encrypt and decrypt on a loaded key's prepared form, forwarding each progress
 * report to a ProgressLine, and turns result codes into messages.
 */
#include "cli/block_run.h"

#include "cli/progress.h"
#include "rsa/engine.h"
#include "rsa/prepared_key.h"

namespace {

BlockOptions progressTo(ProgressLine& progress) {
    BlockOptions options;
    // The lambda captures the progress line by reference, so it must outlive the engine call.
    options.progress = [&progress](long long done, long long total) { progress.update(done, total); };
    return options;
}

}  // namespace

BlockOutput encryptWithProgress(const LoadedKey& key, const unsigned char* input, int length, ProgressLine& progress) {
    return encryptWithKey(key.parsed->prepared(), input, length, progressTo(progress));
}

BlockOutput decryptWithProgress(const LoadedKey& key, const unsigned char* input, int length, ProgressLine& progress) {
    return decryptWithKey(key.parsed->prepared(), input, length, progressTo(progress));
}

std::string engineFailure(int result) {
    switch (result) {
        case ResultNoMemory: return "out of memory";
        case ResultArithmetic: return "the key's modulus is zero";
        case ResultKeySize: return "the key size is below 32 bits";
        case ResultCancelled: return "cancelled";
        // Every code not listed, including unknown ones, gets this text.
        default: return "the key texts are not hexadecimal";
    }
}

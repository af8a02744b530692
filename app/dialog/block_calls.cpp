/*
 * Builds BlockOptions whose lambdas forward progress and cancellation to a DialogHost held by
 * reference, so the host must outlive the options.
 */
#include "app/dialog/block_calls.h"

#include <algorithm>

#include "app/dialog/control_ids.h"
#include "app/dialog/dialog_host.h"
#include "rsa/engine.h"

std::string publicExponentFor(const DialogHost& host, const std::string& modulus) {
    return host.text(IdEncModulus) == modulus ? host.text(IdPublicExp) : std::string();
}

BlockOptions hostHooks(DialogHost& host, std::int64_t before, std::int64_t total, int inBytes) {
    BlockOptions options;
    options.progress = [&host, before, total, inBytes](long long done, long long) {
        // done counts blocks: with before 0, three 64-byte blocks of a 150-byte input give 192,
        // which is clamped to 150, since progress never exceeds total.
        host.progress(std::min<long long>(before + done * inBytes, total), total, WorkUnit::Bytes);
    };
    options.cancelRequested = [&host] { return host.cancelRequested(); };
    return options;
}

BlockOptions hostByteHooks(DialogHost& host) {
    BlockOptions options;
    options.progress = [&host](long long done, long long total) { host.progress(done, total, WorkUnit::Bytes); };
    options.cancelRequested = [&host] { return host.cancelRequested(); };
    return options;
}

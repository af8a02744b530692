#include "app/dialog/block_calls.h"

#include <algorithm>

#include "app/dialog/control_ids.h"
#include "app/dialog/dialog_host.h"
#include "rsa/block_layout.h"
#include "rsa/engine.h"

namespace {

BlockOutput runWithKey(BlockOperationWith operation, int keyBits, const KeyTexts& key,
                       const unsigned char* input, int length, const BlockOptions& options) {
    // The engine leaves both out-parameters untouched when it refuses the key
    // size, so they start empty.
    unsigned char* output = nullptr;
    int outLength = 0;
    BlockOutput delivered;
    delivered.result = operation(keyBits, key.modulus.c_str(), key.exponent.c_str(), length, input, &outLength,
                                 &output, options);
    delivered.bytes.reset(output);
    delivered.length = output != nullptr ? outLength : 0;
    return delivered;
}

}  // namespace

BlockOutput encryptWithKey(int keyBits, const KeyTexts& key, const unsigned char* input, int length,
                           BlockOptions options) {
    return runWithKey(encryptBlocksWith, keyBits, key, input, length, options);
}

BlockOutput decryptWithKey(int keyBits, const KeyTexts& key, const std::string& publicExponent,
                           const unsigned char* input, int length, BlockOptions options) {
    if (!publicExponent.empty()) options.publicExponentText = publicExponent.c_str();
    return runWithKey(decryptBlocksWith, keyBits, key, input, length, options);
}

std::string publicExponentFor(const DialogHost& host, const std::string& modulus) {
    return host.text(IdEncModulus) == modulus ? host.text(IdPublicExp) : std::string();
}

BlockOptions hostHooks(DialogHost& host, std::int64_t before, std::int64_t total, int inBytes) {
    BlockOptions options;
    options.progress = [&host, before, total, inBytes](long long done, long long) {
        host.progress(std::min<long long>(before + done * inBytes, total), total, WorkUnit::Bytes);
    };
    options.cancelRequested = [&host] { return host.cancelRequested(); };
    return options;
}

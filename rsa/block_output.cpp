/*
 * Wraps the engine's block operations so that the output buffer they allocate is owned by a
 * BlockOutput. Each public function passes delivered a lambda that takes the two out-parameters.
 * delivered runs it, takes the buffer whatever the result code, and reports a length only when a
 * buffer came back. Text-key forms go through runWithKey with the options variant, and
 * prepared-key forms call the prepared operations directly.
 */
#include "rsa/block_output.h"

#include "rsa/block_layout.h"
#include "rsa/prepared_key.h"

namespace {

// Runs call(&outLength, &output) and owns what it delivered.
template <typename Call>
BlockOutput delivered(Call call) {
    // The engine leaves both out-parameters untouched when it refuses the key
    // size, so they start empty.
    unsigned char* output = nullptr;
    int outLength = 0;
    BlockOutput delivered;
    delivered.result = call(&outLength, &output);
    delivered.bytes.reset(output);
    // With no buffer, the length is 0 whatever outLength holds.
    delivered.length = output != nullptr ? outLength : 0;
    return delivered;
}

BlockOutput runWithKey(BlockOperationWith operation, int keyBits, const KeyTexts& key,
                       const unsigned char* input, int length, const BlockOptions& options) {
    return delivered([&](int* outLength, unsigned char** output) {
        return operation(keyBits, key.modulus.c_str(), key.exponent.c_str(), length, input, outLength, output,
                         options);
    });
}

}  // namespace

BlockOutput encryptWithKey(int keyBits, const KeyTexts& key, const unsigned char* input, int length,
                           BlockOptions options) {
    return runWithKey(encryptBlocksWith, keyBits, key, input, length, options);
}

BlockOutput decryptWithKey(int keyBits, const KeyTexts& key, const std::string& publicExponent,
                           const unsigned char* input, int length, BlockOptions options) {
    // options is a copy, so only this call sees the pointer. It stays valid because the operation
    // finishes before the return. An empty text keeps the caller's setting.
    if (!publicExponent.empty()) options.publicExponentText = publicExponent.c_str();
    return runWithKey(decryptBlocksWith, keyBits, key, input, length, options);
}

BlockOutput encryptWithKey(const PreparedKey& key, const unsigned char* input, int length, BlockOptions options) {
    return delivered([&](int* outLength, unsigned char** output) {
        return encryptPreparedBlocks(key, length, input, outLength, output, options);
    });
}

BlockOutput decryptWithKey(const PreparedKey& key, const unsigned char* input, int length, BlockOptions options) {
    return delivered([&](int* outLength, unsigned char** output) {
        return decryptPreparedBlocks(key, length, input, outLength, output, options);
    });
}

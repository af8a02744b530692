#include "rsa/block_output.h"

#include "rsa/block_layout.h"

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

#include "app/dialog/block_calls.h"

#include "rsa/engine.h"

namespace {

using BlockOperation = int (*)(int, const char*, const char*, int, const unsigned char*, int*,
                               unsigned char**);

BlockOutput runWithKey(BlockOperation operation, int keyBits, const KeyTexts& key,
                       const unsigned char* input, int length) {
    // The engine leaves both out-parameters untouched when it refuses the key
    // size, so they start empty.
    unsigned char* output = nullptr;
    int outLength = 0;
    BlockOutput delivered;
    delivered.result =
        operation(keyBits, key.modulus.c_str(), key.exponent.c_str(), length, input, &outLength, &output);
    delivered.bytes.reset(output);
    delivered.length = output != nullptr ? outLength : 0;
    return delivered;
}

}  // namespace

BlockOutput encryptWithKey(int keyBits, const KeyTexts& key, const unsigned char* input, int length) {
    return runWithKey(encryptBlocks, keyBits, key, input, length);
}

BlockOutput decryptWithKey(int keyBits, const KeyTexts& key, const unsigned char* input, int length) {
    return runWithKey(decryptBlocks, keyBits, key, input, length);
}

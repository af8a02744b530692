#pragma once
// One call of a block operation (encryptBlocks, decryptBlocks or their forms
// with options) with sentinels in its out-parameters, so a test sees which of
// them the operation wrote. Owns the buffer the operation hands out.

#include <cstdlib>
#include <string>

#include "rsa/block_layout.h"
#include "rsa/engine.h"

struct BlockCall {
    static constexpr int UnwrittenLength = -777;
    static inline char sentinel = 0;
    static unsigned char* unwrittenOutput() { return reinterpret_cast<unsigned char*>(&sentinel); }

    int result = 12345;
    int outLength = UnwrittenLength;
    unsigned char* output = unwrittenOutput();

    BlockCall() = default;
    BlockCall(const BlockCall&) = delete;
    BlockCall& operator=(const BlockCall&) = delete;
    ~BlockCall() { release(); }

    // Frees the buffer and puts the sentinels back, for the next call.
    void release() {
        if (output != unwrittenOutput()) std::free(output);
        output = unwrittenOutput();
        outLength = UnwrittenLength;
    }
    // Runs `operation` on input with this call's out-parameters.
    void run(BlockOperation operation, int keyBits, const std::string& modulus, const std::string& exponent,
             const std::string& input) {
        result = operation(keyBits, modulus.c_str(), exponent.c_str(), static_cast<int>(input.size()),
                           reinterpret_cast<const unsigned char*>(input.data()), &outLength, &output);
    }
    void run(BlockOperationWith operation, int keyBits, const std::string& modulus, const std::string& exponent,
             const std::string& input, const BlockOptions& options) {
        result = operation(keyBits, modulus.c_str(), exponent.c_str(), static_cast<int>(input.size()),
                           reinterpret_cast<const unsigned char*>(input.data()), &outLength, &output, options);
    }
    bool outputWritten() const { return output != unwrittenOutput(); }
    // The outLength bytes delivered.
    std::string written() const { return std::string(reinterpret_cast<const char*>(output), outLength); }
    // Whether bytes from .. bufferBytes - 1 of the buffer are all zero.
    bool zeroFrom(long long from, long long bufferBytes) const {
        for (long long i = from; i < bufferBytes; ++i)
            if (output[i] != 0) return false;
        return true;
    }
};

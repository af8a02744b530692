// Block encryption and decryption: each block of the input, read as a
// little-endian number, is raised to the key's exponent modulo its modulus and
// written little-endian into a fixed-size slot of the output. Blocks are
// independent, so the threads of a call each take whole blocks.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "bignum/storage.h"
#include "rsa/block_layout.h"
#include "rsa/engine.h"
#include "rsa/parallel_blocks.h"
#include "rsa/prepared_key.h"
#include "rsa/result_codes.h"

namespace {

// One direction of the block transform with one prepared key, for one
// thread: inBytes-byte blocks in, outBytes-byte blocks out, through the
// thread's own block buffer.
class BlockTransform {
public:
    // Failure: std::bad_alloc for the block buffer.
    BlockTransform(const PreparedKey& key, int inBytes, int outBytes)
        : key_(key),
          outBytes_(outBytes),
          wordCount_((inBytes + 1) / 2),
          words_(static_cast<uint16_t*>(allocateBytes(sizeof(uint16_t) * wordCount_))) {
        if (!words_) throw std::bad_alloc();
    }

    // Reads `available` bytes at in (zero-completed to inBytes), and writes
    // the low outBytes bytes of block^exponent mod modulus at out.
    void apply(const unsigned char* in, int available, unsigned char* out) {
        readBlock(in, available);
        BigNum block(words_.get(), wordCount_);
        BigNum result = key_.power(block);
        writeLowBytes(result, out);
    }

private:
    // Byte 2j is the low and byte 2j + 1 the high half of word j.
    void readBlock(const unsigned char* in, int available) {
        for (int j = 0; j < wordCount_; ++j) {
            unsigned low = 2 * j < available ? in[2 * j] : 0;
            unsigned high = 2 * j + 1 < available ? in[2 * j + 1] : 0;
            words_[j] = static_cast<uint16_t>(low | (high << 8));
        }
    }

    // The byte form of x (digit j gives bytes 2j and 2j + 1, low first) cut to
    // outBytes bytes; bytes above x's digits are 0.
    void writeLowBytes(const BigNum& x, unsigned char* out) const {
        for (int i = 0; i < outBytes_; ++i) {
            int64_t digit = digitAt(x, i / 2);
            out[i] = static_cast<unsigned char>(i % 2 == 0 ? digit & 0xFF : (digit >> 8) & 0xFF);
        }
    }

    const PreparedKey& key_;
    int outBytes_;
    int wordCount_;
    MallocPtr<uint16_t[]> words_;
};

enum class Direction { Encrypt, Decrypt };

// The input and output block sizes of one direction at one key size.
struct BlockShape {
    int inBytes;
    int outBytes;
};

// Blocks of `length` bytes cut into inBytes-byte pieces, the last one short.
long long blockCount(int length, int inBytes) { return length > 0 ? (length + inBytes - 1LL) / inBytes : 0; }

int threadsFor(const BlockOptions& options, long long blocks) {
    long long wanted = options.threads > 0 ? options.threads : blockThreadCount();
    return static_cast<int>(std::max(1LL, std::min(wanted, blocks)));
}

// Transforms every block of input into the zero-filled output on the call's
// threads, each thread in its own transform of the shared key; all of them
// are set up before the first block. Sets *outLength to the bytes of the
// delivered blocks and returns the result code. Failure: std::bad_alloc from
// setting up.
int transformEveryBlock(const PreparedKey& key, BlockShape shape, int length, const unsigned char* input,
                        unsigned char* output, int* outLength, const BlockOptions& options) {
    const long long blocks = blockCount(length, shape.inBytes);
    std::vector<std::unique_ptr<BlockTransform>> transforms;
    for (int k = threadsFor(options, blocks); k > 0; --k)
        transforms.push_back(std::make_unique<BlockTransform>(key, shape.inBytes, shape.outBytes));
    auto transformBlock = [&](int worker, long long block) -> int {
        try {
            const long long offset = block * shape.inBytes;
            const int available = static_cast<int>(std::min<long long>(length - offset, shape.inBytes));
            transforms[worker]->apply(input + offset, available, output + block * shape.outBytes);
            return ResultOk;
        } catch (...) {
            return resultCodeOf(std::current_exception());
        }
    };
    const BlockRunOutcome outcome = runBlocks(blocks, static_cast<int>(transforms.size()), transformBlock, options);
    *outLength = static_cast<int>(outcome.completed * shape.outBytes);
    if (outcome.failure == ResultOk && !outcome.cancelled) return ResultOk;
    // Blocks finished beyond the first unfinished one are not delivered.
    std::memset(output + *outLength, 0, static_cast<std::size_t>(blocks * shape.outBytes - *outLength));
    return outcome.failure != ResultOk ? outcome.failure : ResultCancelled;
}

// The key: prepared by the call from its texts (after the output buffer, as
// the texts are parsed after it is obtained), or prepared beforehand.
using KeyOfCall = std::function<const PreparedKey&()>;

int transformBlocks(Direction direction, int keyBits, const KeyOfCall& key, int length,
                    const unsigned char* input, int* outLength, unsigned char** output, const BlockOptions& options) {
    if (keyBits < 32) return ResultKeySize;
    const int cipherBytes = cipherBlockBytes(keyBits), plainBytes = plainBlockBytes(keyBits);
    const BlockShape shape = direction == Direction::Encrypt ? BlockShape{plainBytes, cipherBytes}
                                                             : BlockShape{cipherBytes, plainBytes};

    *outLength = 0;
    long long bufferBytes = outputBufferBytes(length, shape.inBytes);
    // outLength is an int: an output that it could not count (or the negative
    // size of a negative length) is refused like one that cannot be allocated.
    *output = bufferBytes < 0 || bufferBytes > INT_MAX ? nullptr
                                    : static_cast<unsigned char*>(
                                          allocateBytes(static_cast<std::size_t>(bufferBytes)));
    if (*output == nullptr) return ResultNoMemory;
    std::memset(*output, 0, static_cast<std::size_t>(bufferBytes));

    try {
        int result = transformEveryBlock(key(), shape, length, input, *output, outLength, options);
        if (result == ResultOk && direction == Direction::Decrypt) (*output)[*outLength] = 0;
        return result;
    } catch (...) {
        return resultCodeOf(std::current_exception());
    }
}

int transformTexts(Direction direction, int keyBits, const char* modulusText, const char* exponentText, int length,
                   const unsigned char* input, int* outLength, unsigned char** output, const BlockOptions& options) {
    std::optional<PreparedKey> prepared;
    const KeyOfCall key = [&]() -> const PreparedKey& {
        return prepared.emplace(keyBits, modulusText, exponentText, options.publicExponentText);
    };
    return transformBlocks(direction, keyBits, key, length, input, outLength, output, options);
}

int transformPrepared(Direction direction, const PreparedKey& prepared, int length, const unsigned char* input,
                      int* outLength, unsigned char** output, const BlockOptions& options) {
    const KeyOfCall key = [&]() -> const PreparedKey& { return prepared; };
    return transformBlocks(direction, prepared.keyBits(), key, length, input, outLength, output, options);
}

const BlockOptions& defaultOptions() {
    static const BlockOptions options;
    return options;
}

}  // namespace

int encryptBlocks(int keyBits, const char* modulusText, const char* exponentText, int length,
                  const unsigned char* input, int* outLength, unsigned char** output) {
    return transformTexts(Direction::Encrypt, keyBits, modulusText, exponentText, length, input, outLength, output,
                          defaultOptions());
}

int decryptBlocks(int keyBits, const char* modulusText, const char* exponentText, int length,
                  const unsigned char* input, int* outLength, unsigned char** output) {
    return transformTexts(Direction::Decrypt, keyBits, modulusText, exponentText, length, input, outLength, output,
                          defaultOptions());
}

int encryptBlocksWith(int keyBits, const char* modulusText, const char* exponentText, int length,
                      const unsigned char* input, int* outLength, unsigned char** output,
                      const BlockOptions& options) {
    return transformTexts(Direction::Encrypt, keyBits, modulusText, exponentText, length, input, outLength, output,
                          options);
}

int decryptBlocksWith(int keyBits, const char* modulusText, const char* exponentText, int length,
                      const unsigned char* input, int* outLength, unsigned char** output,
                      const BlockOptions& options) {
    return transformTexts(Direction::Decrypt, keyBits, modulusText, exponentText, length, input, outLength, output,
                          options);
}

int encryptPreparedBlocks(const PreparedKey& key, int length, const unsigned char* input, int* outLength,
                          unsigned char** output, const BlockOptions& options) {
    return transformPrepared(Direction::Encrypt, key, length, input, outLength, output, options);
}

int decryptPreparedBlocks(const PreparedKey& key, int length, const unsigned char* input, int* outLength,
                          unsigned char** output, const BlockOptions& options) {
    return transformPrepared(Direction::Decrypt, key, length, input, outLength, output, options);
}

#pragma once
// The engine's block operations run over a whole buffer in slices of whole
// blocks, so that a progress line can follow them. Blocks are independent, so
// the output is byte for byte that of one call over the whole buffer.

#include <string>

#include "app/files/malloc_bytes.h"
#include "cli/key_load.h"

class ProgressLine;

struct BlockRun {
    int result = 0;   // the engine's result code
    MallocBytes bytes;
    int length = 0;   // bytes written; a decryption is followed by a zero byte
};

BlockRun encryptInSlices(const LoadedKey& key, const unsigned char* input, int length, ProgressLine& progress);
BlockRun decryptInSlices(const LoadedKey& key, const unsigned char* input, int length, ProgressLine& progress);

// What the engine's result code means, in words.
std::string engineFailure(int result);

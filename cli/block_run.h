#pragma once
// The engine's block operations with a key file's key, on all the threads the
// engine takes by default, reporting to a progress line.

#include <string>

#include "bignum/storage.h"
#include "cli/key_load.h"

class ProgressLine;

struct BlockRun {
    int result = 0;   // the engine's result code
    MallocBytes bytes;
    int length = 0;   // bytes written; a decryption is followed by a zero byte
};

BlockRun encryptWithProgress(const LoadedKey& key, const unsigned char* input, int length, ProgressLine& progress);
BlockRun decryptWithProgress(const LoadedKey& key, const unsigned char* input, int length, ProgressLine& progress);

// What the engine's result code means, in words.
std::string engineFailure(int result);

#pragma once
// The engine's block operations with a key file's key, on all the threads the
// engine takes by default, reporting to a progress line.

#include <string>

#include "cli/key_load.h"
#include "rsa/block_output.h"

class ProgressLine;

// A decryption's bytes are followed by a zero byte.
BlockOutput encryptWithProgress(const LoadedKey& key, const unsigned char* input, int length, ProgressLine& progress);
BlockOutput decryptWithProgress(const LoadedKey& key, const unsigned char* input, int length, ProgressLine& progress);

// What the engine's result code means, in words.
std::string engineFailure(int result);

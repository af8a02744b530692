#pragma once
// Byte buffers obtained with malloc: the engine's output buffers and the file
// handlers' own buffers. The owner releases them with free.

#include <cstdlib>
#include <memory>

struct FreeBytes {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

using MallocBytes = std::unique_ptr<unsigned char[], FreeBytes>;

#pragma once
// Files of seeded random bytes for the benchmarks that run a program on a file.

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <random>
#include <string>

// Writes `size` seeded random bytes in 1 MiB pieces, so the file costs no memory.
inline void writeRandomFile(const std::string& path, std::size_t size) {
    std::mt19937_64 rng(20261214);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string piece(std::size_t{1} << 20, '\0');
    for (std::size_t done = 0; done < size; done += piece.size()) {
        for (char& c : piece) c = static_cast<char>(rng());
        out.write(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), size - done)));
    }
}

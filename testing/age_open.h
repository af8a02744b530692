#pragma once
// Opening an age file held in memory, for the age tests and benchmarks.

#include <span>
#include <vector>

#include "app/files/age/age_file.h"
#include "app/files/age/byte_io.h"
#include "app/files/age/ssh_key.h"

// Opens a file in memory; throws what AgeReader throws.
inline std::vector<unsigned char> openBytes(const age::SshRsaIdentity& identity, const std::vector<unsigned char>& file) {
    age::SpanSource source(file);
    age::BufferedSource in(source);
    age::AgeReader reader(identity, in);
    std::vector<unsigned char> plain;
    while (!reader.finished()) {
        const std::span<const unsigned char> chunk = reader.next();
        plain.insert(plain.end(), chunk.begin(), chunk.end());
    }
    return plain;
}

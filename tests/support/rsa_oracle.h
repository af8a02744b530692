#pragma once
// The engine's block layout computed with GMP, as the oracle for what the file
// handlers write: blocks read and written little-endian, the last input block
// completed with zero bytes.

#include <gmpxx.h>

#include <algorithm>
#include <cstddef>
#include <string>

// Each inBlock-byte block of `input` (the last one zero-padded) as the number
// P, raised to the exponent modulo the modulus, written as outBlock bytes.
inline std::string oracleBlocks(const std::string& input, std::size_t inBlock, std::size_t outBlock,
                                const std::string& exponentHex, const std::string& modulusHex) {
    const mpz_class exponent(exponentHex, 16), modulus(modulusHex, 16);
    std::string output;
    for (std::size_t at = 0; at < input.size(); at += inBlock) {
        std::string block = input.substr(at, inBlock);
        block.resize(inBlock, '\0');
        mpz_class p, c;
        mpz_import(p.get_mpz_t(), block.size(), -1, 1, 0, 0, block.data());
        mpz_powm(c.get_mpz_t(), p.get_mpz_t(), exponent.get_mpz_t(), modulus.get_mpz_t());
        // A result wider than its slot keeps its low bytes, as the engine does.
        std::string bytes(std::max(outBlock, mpz_sizeinbase(c.get_mpz_t(), 256)), '\0');
        mpz_export(bytes.data(), nullptr, -1, 1, 0, 0, c.get_mpz_t());
        output += bytes.substr(0, outBlock);
    }
    return output;
}

// The length-prefixed record of a file's bytes: 32-bit little-endian size, then the bytes.
inline std::string recordOf(const std::string& bytes) {
    std::string record(4, '\0');
    for (int i = 0; i < 4; ++i) record[i] = static_cast<char>((bytes.size() >> (8 * i)) & 0xFF);
    return record + bytes;
}

#pragma once
// Fixed-size secrets (file keys, derived keys): wiped with OPENSSL_cleanse
// whenever one goes or is overwritten, so no copy outlives its use.

#include <openssl/crypto.h>

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace age {

template <std::size_t N>
class Secret {
public:
    static constexpr std::size_t Size = N;

    Secret() = default;
    Secret(const Secret&) = default;
    Secret& operator=(const Secret& other) {
        if (this != &other) bytes_ = other.bytes_;
        return *this;
    }
    ~Secret() { OPENSSL_cleanse(bytes_.data(), N); }

    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }
    std::span<const unsigned char, N> bytes() const { return bytes_; }
    std::span<unsigned char, N> bytes() { return bytes_; }

private:
    std::array<unsigned char, N> bytes_{};
};

// A buffer of secret bytes of any length, wiped when it goes.
class WipedBytes {
public:
    explicit WipedBytes(std::size_t size) : bytes_(size) {}
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    ~WipedBytes() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

    unsigned char* data() { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    std::span<unsigned char> bytes() { return bytes_; }
    std::span<const unsigned char> bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

// The 128-bit key of one file, wrapped for each recipient.
constexpr std::size_t FileKeyBytes = 16;
using FileKey = Secret<FileKeyBytes>;
// A key derived with HKDF-SHA-256 (always 32 bytes here).
using DerivedKey = Secret<32>;

}  // namespace age

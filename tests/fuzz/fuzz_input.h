#pragma once
// Reads a fuzz input as a stream of choices. Past the end every read gives
// zeros, so every input, however short, describes a complete case.

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    uint16_t word() {
        uint16_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }

    // A value in [low, high], from as many bytes as the range needs.
    long inRange(long low, long high) {
        unsigned long span = static_cast<unsigned long>(high - low) + 1;
        unsigned long v = 0;
        for (unsigned long reach = 1; reach < span; reach <<= 8) v = (v << 8) | byte();
        return low + static_cast<long>(v % span);
    }

    // A length in [0, maxLength], then that many bytes.
    std::string bytes(std::size_t maxLength) {
        std::size_t length = static_cast<std::size_t>(inRange(0, static_cast<long>(maxLength)));
        std::string s;
        for (std::size_t i = 0; i < length; ++i) s += static_cast<char>(byte());
        return s;
    }

    std::size_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

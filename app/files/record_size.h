#pragma once
// The record's size field: the first RecordSizeField bytes of every record
// that block encryption carries, the file's size S as a 32-bit little-endian
// value. Written once here for every reader and writer of records.

#include <cstdint>

inline constexpr int RecordSizeField = 4;

// Byte i (0 to 3) of the field announcing `size` file bytes.
constexpr unsigned char recordSizeByte(std::uint32_t size, int i) {
    return static_cast<unsigned char>(size >> (8 * i));
}

// Writes the field announcing `size` file bytes at `field`.
inline void putRecordSize(std::uint32_t size, unsigned char* field) {
    for (int i = 0; i < RecordSizeField; ++i) field[i] = recordSizeByte(size, i);
}

// The size a field announces.
inline std::uint32_t recordSizeOf(const unsigned char* field) {
    std::uint32_t size = 0;
    for (int i = RecordSizeField - 1; i >= 0; --i) size = (size << 8) | field[i];
    return size;
}

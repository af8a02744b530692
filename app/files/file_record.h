#pragma once
// The length-prefixed record that carries a file through block encryption:
// S, the file's size, as a 32-bit signed little-endian value, then the file's
// S bytes. Decryption gives the record back followed by zero padding.

#include <span>

#include "app/files/input_file.h"
#include "app/files/record_size.h"

// Reads the file into a record. S is the number of bytes actually read (the
// size at opening, or less when the file shrank meanwhile). The caller has made
// sure the size fits (largestPlainFile).
ReadOutcome readRecord(InputFile& file, FileBytes& record);

// The file bytes inside a decrypted record of `length` bytes: from byte 4 to
// byte 4 + L, L the unsigned size field with the sum taken modulo 2^32, never
// past `length`. Empty when `record` is null or holds fewer than 4 bytes.
std::span<const unsigned char> recordPayload(const unsigned char* record, int length);

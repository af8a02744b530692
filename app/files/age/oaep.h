#pragma once
// RSAES-OAEP encoding (RFC 8017, 7.1.1 step 2 and 7.1.2 step 3) with SHA-256
// as the hash and in MGF1. EM = 0x00 || maskedSeed || maskedDB, with
// DB = SHA-256(label) || zero bytes || 0x01 || message.

#include <span>
#include <string_view>
#include <vector>

namespace age {

// The smallest EM: two hashes and two bytes.
constexpr std::size_t OaepMinimumBytes = 2 * 32 + 2;

// The k-byte EM of message under label, with a seed from getrandom.
// Requires k >= OaepMinimumBytes + message.size().
std::vector<unsigned char> oaepEncode(std::span<const unsigned char> message, std::string_view label, std::size_t k);

// Decodes EM into message, whose length is the one expected: true when EM
// is the encoding under label of a message of exactly that length. Every
// check (the leading zero, the label's hash, the zero padding, the 0x01
// separator) runs on every byte whatever an earlier one found, and their
// results meet in one mask tested once at the end, so the time taken does
// not tell which check failed. On false, message is zero.
bool oaepDecode(std::span<const unsigned char> em, std::string_view label, std::span<unsigned char> message);

}  // namespace age

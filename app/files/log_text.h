#pragma once
// File contents shown in the log as text.

#include <cstddef>
#include <string>

// The bytes up to the first zero byte (or all `count`), read as UTF-8: every
// well-formed sequence is kept as it is and every maximal ill-formed subpart
// (a stray byte, an overlong form, a surrogate, a code point above U+10FFFF, a
// truncated sequence) becomes U+FFFD.
std::string logTextOf(const unsigned char* bytes, std::size_t count);

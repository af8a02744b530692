#pragma once
// The log's hexadecimal dump of a byte string.

#include <cstddef>
#include <string>

// Each byte as two upper-case hexadecimal digits (high four bits first), with
// "\r\n" before bytes 0, 30, 60, ...: the dump starts on a new line and shows 30
// bytes per line. Empty for no bytes.
std::string hexDump(const unsigned char* bytes, std::size_t count);

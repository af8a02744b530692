#pragma once
// The key file: three text lines, each ended by CR LF: the key size in decimal
// bits, the exponent and the modulus as upper-case hexadecimal key texts.

#include <optional>
#include <string>

#include "app/files/key_check.h"
#include "app/files/key_sizes.h"

// The first three lines, each without its line end. A CR before an LF is
// dropped, so files written here or on Windows read the same; a line past the
// end of the file is empty; a zero byte ends a line's text. Lines are read
// whole (a key file is a few hundred bytes; only its first KeyFileBytesRead
// bytes are looked at), so a line longer than its key allows is seen as such.
struct KeyFileLines {
    std::string size;
    std::string exponent;
    std::string modulus;
};
inline constexpr std::size_t KeyFileBytesRead = 64 * 1024;

// Nothing when the file cannot be opened or read as a file (a folder).
std::optional<KeyFileLines> readKeyFileLines(const std::string& path);

// The decimal number at the start of a line as atoi reads it (leading white
// space, an optional sign, digits); 0 when there are no digits.
long keySizeOfLine(const std::string& line);

// A key file's key as read, and what its check found.
struct KeyFileCheck {
    KeyFault fault = KeyFault::None;
    const KeySize* size = nullptr;  // line 1's size, when it is one of the sizes taken
    std::string exponent;           // lines 2 and 3
    std::string modulus;
};

// Which sizes a reader takes: every size, or those the window offers.
enum class KeySizesTaken { Every, Window };

// Reads a key file and checks it (keyFault) as a key of `role`: Unreadable,
// NotAKeySize for a line 1 that is none of the sizes taken, or the texts'
// fault.
KeyFileCheck checkKeyFile(const std::string& path, KeyRole role, KeySizesTaken sizes = KeySizesTaken::Every);

// The bytes of a key file.
std::string keyFileBytes(const std::string& sizeText, const std::string& exponent, const std::string& modulus);

#pragma once
// The key file: three text lines, each ended by CR LF: the key size in decimal
// bits, the exponent and the modulus as upper-case hexadecimal key texts.

#include <optional>
#include <string>

// The key sizes a key file may hold, smallest first, each with its line 1.
struct KeySize {
    int bits;
    const char* text;
};
inline constexpr KeySize KeySizes[] = {
    {512, "512"},
    {1024, "1024"},
    {1536, "1536"},
    {2048, "2048"},
};

// The key size of `bits` bits, or nullptr when it is none of KeySizes.
const KeySize* keySizeOfBits(long bits);

// The raw lines as read, each with its line feed when the read reached one.
struct KeyFileLines {
    std::string size;
    std::string exponent;
    std::string modulus;
};

// Reads the first three lines the way fgets reads a text file: line 1 takes at
// most 7 characters, lines 2 and 3 at most 519 each (the rest of a longer line
// goes to the next read), and a CR before an LF is dropped, so files written
// here or on Windows read the same. A line past the end of the file is empty.
// Nothing when the file cannot be opened or read as a file (a folder).
// streams: also a FIFO, a pipe or a device, as the command line takes them
// (`-k <(command)`); the window refuses those.
std::optional<KeyFileLines> readKeyFileLines(const std::string& path, bool streams = false);

// The decimal number at the start of a line as atoi reads it (leading white
// space, an optional sign, digits); 0 when there are no digits.
long keySizeOfLine(const std::string& line);

// The key text of line 2 or 3: cut at a zero byte, its line end dropped,
// then cut after maxChars.
std::string keyTextOfLine(std::string line, std::size_t maxChars);

// The bytes of a key file.
std::string keyFileBytes(const std::string& sizeText, const std::string& exponent, const std::string& modulus);

#pragma once
// The key sizes, written once: the window's radios, the key file's line 1,
// the key text lengths and the command line's texts all come from this table.

#include <string>

struct KeySize {
    int bits;
    const char* text;  // line 1 of a key file, and the radio's caption
    bool inWindow;     // the window offers it (a radio); the command line takes every size
};

// Smallest first; the window's radios follow the order of the sizes it offers.
inline constexpr KeySize KeySizes[] = {
    {512, "512", true},
    {1024, "1024", true},
    {1536, "1536", true},
    {2048, "2048", true},
    {3072, "3072", false},
    {4096, "4096", false},
};

// The key size of `bits` bits, or nullptr when it is none of KeySizes.
const KeySize* keySizeOfBits(long bits);

// "512, 1024, 1536, 2048, 3072 or 4096": every size, for messages and help texts.
std::string keySizeWords();

// The most characters a key text (exponent or modulus) of a size may have:
// four bits to a hexadecimal digit.
constexpr int keyTextChars(int bits) { return bits / 4; }

// keyTextChars of the largest size.
constexpr int longestKeyTextChars() {
    int longest = 0;
    for (const KeySize& size : KeySizes)
        if (keyTextChars(size.bits) > longest) longest = keyTextChars(size.bits);
    return longest;
}

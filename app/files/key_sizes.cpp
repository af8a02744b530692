/*
 * Looks up a key size by its bit count and words the list of every size for messages.
 */
#include "app/files/key_sizes.h"

#include <iterator>

const KeySize* keySizeOfBits(long bits) {
    for (const KeySize& size : KeySizes)
        if (size.bits == bits) return &size;
    return nullptr;
}

std::string keySizeWords() {
    std::string words;
    for (const KeySize& size : KeySizes) {
        // The separator goes before every size but the first: ", " between sizes and " or " before
        // the last.
        if (!words.empty()) words += &size == std::end(KeySizes) - 1 ? " or " : ", ";
        words += size.text;
    }
    return words;
}

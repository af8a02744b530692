#pragma once
// The key-size radio group: one radio for each key size the window offers,
// in the order of KeySizes, which is the group's index order.

#include <algorithm>
#include <iterator>

#include "app/dialog/control_ids.h"
#include "app/files/key_sizes.h"

inline constexpr int KeySizeRadios[] = {IdKeySize512, IdKeySize1024, IdKeySize1536, IdKeySize2048};
static_assert(std::size(KeySizeRadios) ==
              static_cast<std::size_t>(std::count_if(std::begin(KeySizes), std::end(KeySizes),
                                                     [](const KeySize& size) { return size.inWindow; })));

// The window's size of radio index `index` (0 for the first radio).
inline const KeySize& windowKeySize(int index) {
    for (const KeySize& size : KeySizes)
        if (size.inWindow && index-- == 0) return size;
    return KeySizes[0];  // never reached for an index of KeySizeRadios
}

// The radio of a size the window offers; 0 for any other size.
inline int radioOfKeySize(const KeySize& size) {
    int index = 0;
    for (const KeySize& offered : KeySizes) {
        if (!offered.inWindow) continue;
        if (&offered == &size) return KeySizeRadios[index];
        ++index;
    }
    return 0;
}

#pragma once
// The key-size radio group: one radio for each of the key sizes, in the order
// of KeySizes, which is the group's index order.

#include <iterator>

#include "app/dialog/control_ids.h"
#include "app/files/key_file.h"

inline constexpr int KeySizeRadios[] = {IdKeySize512, IdKeySize1024, IdKeySize1536, IdKeySize2048};
static_assert(std::size(KeySizeRadios) == std::size(KeySizes));

// The radio of a size of KeySizes.
inline int radioOfKeySize(const KeySize& size) { return KeySizeRadios[&size - KeySizes]; }
